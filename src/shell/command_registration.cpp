#include "shell/command_registration.h"

#include "shell/native_strings.h"

namespace tessaline::shell {
namespace {

// Stores the language first, so that it holds even when the menu cannot follow, and so that a
// menu built later takes its texts; then relabels the menu when it exists. We are on the main
// thread already, where the menu lives.
void set_language(const std::function<TrayMenuLabels*()>& tray_menu,
                  const SetLanguageArguments& arguments, Reply& reply) {
    const auto language = parse_language(arguments.language);
    if (!language) {
        reply.reject_text(kUnsupportedLanguageText);
        return;
    }
    exchange_current_language(*language);
    const NativeStrings& strings = native_strings();
    TrayMenuLabels* menu = tray_menu ? tray_menu() : nullptr;
    if (menu == nullptr) {
        reply.resolve_null();
        return;
    }
    if (auto relabelled = relabel_tray_menu(*menu, strings); !relabelled) {
        reply.reject_text(relabelled.error());
        return;
    }
    reply.resolve_null();
}

} // namespace

void register_shell_commands(CommandBodies& bodies, const ShellCommandServices& services) {
    bodies.set_language = [tray_menu = services.tray_menu](
                              const CallContext&, SetLanguageArguments arguments, ReplyPtr reply) {
        set_language(tray_menu, arguments, *reply);
    };
    bodies.panel_pinned = [&pinned = services.panel_pinned](const CallContext&, NoArguments,
                                                            ReplyPtr reply) {
        reply->resolve_bool(pinned.load());
    };
    bodies.set_panel_pinned = [&pinned = services.panel_pinned](const CallContext&,
                                                                SetPanelPinnedArguments arguments,
                                                                ReplyPtr reply) {
        pinned.exchange(arguments.pinned);
        reply->resolve_bool(pinned.load());
    };
    bodies.finish_connection_change =
        [&pending = services.pending_changes](
            const CallContext&, FinishConnectionChangeArguments arguments, ReplyPtr reply) {
            if (auto finished = pending.finish_connection_change(arguments.id, arguments.saved);
                !finished) {
                reply->reject_text(finished.error());
                return;
            }
            reply->resolve_null();
        };
}

void register_panel_commands(CommandBodies& bodies, const PanelCommandServices& services) {
    bodies.resize_quick = [&panel = services.panel](
                              const CallContext&, ResizeQuickArguments arguments, ReplyPtr reply) {
        if (auto resized = panel.resize_quick(arguments.height); !resized) {
            reply->reject_text(resized.error());
            return;
        }
        reply->resolve_null();
    };
    bodies.set_usage_wake = [&wake = services.usage_wake, &clock = services.clock](
                                const CallContext& context, SetUsageWakeArguments arguments,
                                ReplyPtr reply) {
        if (auto checked = check_usage_wake_deadline(arguments.deadline, clock.now_ms());
            !checked) {
            reply->reject_text(checked.error());
            return;
        }
        wake.set_usage_wake(arguments.deadline, context.page);
        reply->resolve_null();
    };
    bodies.set_tray_summary = [status_item = services.status_item, catalog = services.catalog](
                                  const CallContext&, SetTraySummaryArguments arguments,
                                  ReplyPtr reply) {
        platform::StatusItem* item = status_item ? status_item() : nullptr;
        if (auto drawn = set_tray_summary(item, arguments, catalog, native_strings()); !drawn) {
            reply->reject_text(drawn.error());
            return;
        }
        reply->resolve_null();
    };
}

void register_provider_commands(CommandBodies& /*bodies*/) {}

void register_additional_provider_commands(CommandBodies& /*bodies*/) {}

void register_history_commands(CommandBodies& /*bodies*/) {}

} // namespace tessaline::shell
