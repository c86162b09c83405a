import type { AdditionalSnapshot, CoreProviderId, PanelShortcutDesktop, Snapshot, TrayPayload, UsageHistory } from "./types";

// A command argument that carries a callback channel (see createChannel).
export interface ChannelArgument {
  channel: number;
}

export type NotificationPermission = "not_determined" | "denied" | "authorized" | "provisional" | "unavailable";

type NoArguments = Record<string, never>;

// Every command the shell serves: the argument object it reads and the value it
// resolves with. An optional argument may be left out or sent as null; the shell
// treats both alike. Rejections are not typed: an English text, or a record the
// caller turns into its own error (toProviderError).
export interface Commands {
  quit_app: { args: NoArguments; result: null };
  set_language: { args: { language: string }; result: null };
  resize_quick: { args: { height?: number | null }; result: null };
  panel_pinned: { args: NoArguments; result: boolean };
  set_panel_pinned: { args: { pinned: boolean }; result: boolean };
  set_usage_wake: { args: { deadline?: number | null }; result: null };
  set_tray_summary: { args: TrayPayload & { windowsIcon?: number[] | null }; result: null };
  finish_connection_change: { args: { id: number; saved: boolean }; result: null };
  open_provider_page: { args: { providerId: string; page: string }; result: null };
  startup_enabled: { args: NoArguments; result: boolean };
  set_startup_enabled: { args: { enabled: boolean }; result: boolean };
  set_panel_shortcut: { args: { shortcut?: string | null; restore?: boolean }; result: string | null };
  panel_shortcut_desktop: { args: NoArguments; result: PanelShortcutDesktop | null };
  refresh_provider: {
    args: {
      providerId: CoreProviderId;
      configDirectory?: string | null;
      tokenMode?: boolean | null;
      claudeLive?: boolean | null;
      forceRefresh?: boolean | null;
    };
    result: Snapshot;
  };
  read_usage_history: {
    args: { providerId: CoreProviderId; configDirectory?: string | null; days: 30 | 90 | 365 };
    result: UsageHistory;
  };
  validate_profile: { args: { providerId: CoreProviderId; directory: string }; result: string };
  discover_local_providers: { args: { providerIds: CoreProviderId[] }; result: CoreProviderId[] };
  save_usage_export: { args: { format: "json" | "csv"; content: string }; result: boolean };
  save_support_export: { args: { kind: "preferences" | "diagnostics"; content: string }; result: boolean };
  open_preferences_import: { args: NoArguments; result: string | null };
  connect_account_token: {
    args: {
      providerId: CoreProviderId;
      token: string;
      accountId?: string | null;
      generation?: string | null;
      ready: ChannelArgument;
    };
    result: Snapshot;
  };
  forget_account_token: { args: { providerId: CoreProviderId; ready: ChannelArgument }; result: null };
  unlock_saved_connection: { args: { connectionId: string }; result: null };
  saved_connection_matches: { args: { connectionId: string; generation: string }; result: boolean };
  notification_permission: { args: NoArguments; result: NotificationPermission };
  request_notification_permission: { args: NoArguments; result: NotificationPermission };
  open_notification_settings: { args: NoArguments; result: null };
  queue_usage_notification: { args: { notices: unknown[] }; result: null };
  refresh_additional_provider: { args: { providerId: string; forceRefresh?: boolean | null }; result: AdditionalSnapshot };
  connect_additional_provider: {
    args: { providerId: string; ready: ChannelArgument; token: string; generation?: string | null };
    result: AdditionalSnapshot;
  };
  forget_additional_provider: { args: { providerId: string; ready: ChannelArgument }; result: null };
}

export type CommandName = keyof Commands;
export type CommandArgs<N extends CommandName> = Commands[N]["args"];
export type CommandResult<N extends CommandName> = Commands[N]["result"];

// The three reading commands, which go through invokeLookup.
export type LookupName = "refresh_provider" | "read_usage_history" | "refresh_additional_provider";
