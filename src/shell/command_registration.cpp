/*
 * Fills the table of commands that the page can call: a body checks its arguments, calls the
 * service that does the work and settles the reply. register_commands is the entry point; it
 * installs the shell and panel commands unconditionally and the other groups only where their
 * services are present, leaving the remaining bodies as they were. The bodies run long after
 * registration and mostly hold references to the services, which must therefore outlive them. Work
 * that could throw on behalf of the login item, notifications or the shortcut goes through
 * settle_step, so that the page still gets an answer.
 */
#include "shell/command_registration.h"

#include "additional/connect.h"
#include "additional/refresh.h"
#include "history/service.h"
#include "providers/profiles.h"
#include "shell/login_item.h"
#include "shell/native_strings.h"
#include "shell/notifications.h"
#include "shell/provider_pages.h"
#include "shell/provider_services.h"
#include "shell/refresh_command.h"
#include "shell/token_commands.h"
#include "support/json.h"
#include "support/platform_texts.h"

#include <type_traits>
#include <vector>

namespace tessaline::shell {
namespace {

// Stores the language first, so that it holds even when the menu cannot follow, and so that a
// menu built later takes its texts; then relabels the menu when it exists. We are on the main
// thread already, where the menu lives.
void set_language(const std::function<TrayMenuLabels*()>& tray_menu,
                  const SetLanguageArguments& arguments, Reply& reply) {
    // An unknown language is refused before anything changes, so the current one stays in force.
    const auto language = parse_language(arguments.language);
    if (!language) {
        reply.reject_text(kUnsupportedLanguageText);
        return;
    }
    exchange_current_language(*language);
    // Both an empty accessor and a null menu mean that there is nothing to relabel yet. The
    // language is already stored, so the call succeeds with null.
    TrayMenuLabels* menu = tray_menu ? tray_menu() : nullptr;
    if (menu == nullptr) {
        reply.resolve_null();
        return;
    }
    // A relabelling failure reaches the page as an error even though the new language remains set.
    reply.settle(relabel_tray_menu(*menu, *language));
}

// The list of provider ids of discover_local_providers. Every element is read, also those past
// the ones the discovery looks at, so that a malformed call is refused whole.
std::expected<std::vector<CoreProvider>, std::string>
read_provider_ids(const nlohmann::json& value) {
    constexpr std::string_view command = "discover_local_providers";
    constexpr std::string_view key = "providerIds";
    if (!value.is_array()) {
        return std::unexpected(
            argument_error_text(command, key, type_mismatch_detail(value, "a sequence")));
    }
    std::vector<CoreProvider> providers;
    providers.reserve(value.size());
    // The first bad element ends the reading, and no partial list gets out. An empty array gives
    // an empty list, and repeated ids are kept in their order.
    for (const auto& element : value) {
        auto provider = read_provider_id_arg(element);
        if (!provider) {
            return std::unexpected(argument_error_text(command, key, provider.error()));
        }
        providers.push_back(*provider);
    }
    return providers;
}

// The kind of a support export: exactly "preferences" or "diagnostics".
std::expected<SupportExportKind, std::string>
read_support_export_kind(const nlohmann::json& value) {
    constexpr std::string_view command = "save_support_export";
    constexpr std::string_view key = "kind";
    // A value of the wrong type and an unknown word get different texts: 3 is refused here as a
    // type mismatch, "logs" further down as an unknown kind.
    if (!value.is_string()) {
        return std::unexpected(argument_error_text(
            command, key, type_mismatch_detail(value, R"("preferences" or "diagnostics")")));
    }
    const auto kind = parse_support_export_kind(value.get_ref<const std::string&>());
    if (!kind) {
        return std::unexpected(argument_error_text(
            command, key, R"(expected a support export kind: "preferences" or "diagnostics")"));
    }
    return *kind;
}

// Runs the blocking step of a command and settles `reply`: its error text, or `resolve` of its
// value; a step that fails unexpectedly answers `incomplete`.
template <typename Step, typename Resolve>
void settle_step(Reply& reply, std::string_view incomplete, Step&& step, Resolve&& resolve) {
    // Starts out as the failure, so that a step which throws before the assignment leaves
    // `incomplete` as the answer. The step must return a std::expected whose error is a string.
    // What was thrown is dropped, and the page sees only the fixed text.
    std::invoke_result_t<Step&> answer = std::unexpected(std::string(incomplete));
    try {
        answer = step();
    } catch (...) {
    }
    if (!answer) {
        reply.reject_text(answer.error());
        return;
    }
    // A step without a value has nothing to dereference, so its `resolve` takes the reply alone.
    // The choice is made at compile time, because the other branch would not compile for void.
    if constexpr (std::is_void_v<typename decltype(answer)::value_type>) {
        resolve(reply);
    } else {
        resolve(reply, *answer);
    }
}

// A free function because settle_step calls resolve(reply, value) directly, a form that a pointer
// to a member of Reply does not support.
void resolve_flag(Reply& reply, bool flag) {
    reply.resolve_bool(flag);
}

void resolve_permission(Reply& reply, NotificationPermission permission) {
    reply.resolve_text(notification_permission_text(permission));
}

} // namespace

// `services` may be a temporary, as it is in register_commands. The tray menu accessor is
// therefore copied into its closure, while the pin flag and the pending changes are bound as the
// long-lived objects behind the struct.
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
        // Answers with the flag as read back, so when two calls overlap the page may be told the
        // value the other one set.
        reply->resolve_bool(pinned.load());
    };
    // Delivers the page's verdict on a pending change. Connecting or forgetting an account token
    // blocks until the page answers, so this body has to be able to run while such a command is
    // still waiting.
    bodies.finish_connection_change =
        [&pending = services.pending_changes](
            const CallContext&, FinishConnectionChangeArguments arguments, ReplyPtr reply) {
            reply->settle(pending.finish_connection_change(arguments.id, arguments.saved));
        };
}

void register_panel_commands(CommandBodies& bodies, const PanelCommandServices& services) {
    bodies.resize_quick = [&panel = services.panel](
                              const CallContext&, ResizeQuickArguments arguments, ReplyPtr reply) {
        reply->settle(panel.resize_quick(arguments.height));
    };
    bodies.set_usage_wake = [&wake = services.usage_wake, &clock = services.clock](
                                const CallContext& context, SetUsageWakeArguments arguments,
                                ReplyPtr reply) {
        // The deadline is judged against the clock at the time of the call. A refused one leaves
        // an earlier wake untouched, and the result of the check is the reply in both cases.
        const auto checked = check_usage_wake_deadline(arguments.deadline, clock.now_ms());
        if (checked) {
            wake.set_usage_wake(arguments.deadline, context.page);
        }
        reply->settle(checked);
    };
    bodies.set_tray_summary = [status_item = services.status_item](
                                  const CallContext&, SetTraySummaryArguments arguments,
                                  ReplyPtr reply) {
        // Looked up on each call, since the item may appear only after registration. A null item
        // is passed on, and set_tray_summary decides what to answer then.
        platform::StatusItem* item = status_item ? status_item() : nullptr;
        reply->settle(set_tray_summary(item, arguments, provider_catalog_entry, native_strings()));
    };
}

void register_provider_commands(CommandBodies& bodies, const ManagedStates& states,
                                UsageWake& usage_wake) {
    const auto core = states.get<ProviderService>();
    const auto tokens = states.get<TokenCommandServices>();
    const auto additional = states.get<AdditionalProviderService>();
    // The group is installed whole or not at all: with one state missing, validate_profile and
    // discover_local_providers are left out too, although they use none of the three.
    if (!core || !tokens || !additional) {
        return;
    }
    register_refresh_provider_command(bodies, *core, usage_wake);
    register_account_token_commands(bodies, AccountTokenCommandState{
                                                .core = *core,
                                                .tokens = *tokens,
                                                .additional_key_locks = additional->key_locks,
                                            });
    bodies.validate_profile = [](const CallContext&, ValidateProfileArguments arguments,
                                 ReplyPtr reply) {
        // The second argument chooses how a success is answered, here as text; a failure takes the
        // usual error path of settle.
        reply->settle(validate_profile(arguments.provider_id, arguments.directory),
                      &Reply::resolve_text);
    };
    bodies.discover_local_providers =
        [](const CallContext&, DiscoverLocalProvidersArguments arguments, ReplyPtr reply) {
            // The ids arrive as raw JSON and are converted first, so no discovery runs for a
            // malformed list and the refusal can name the command and the argument.
            const auto providers = read_provider_ids(arguments.provider_ids);
            if (!providers) {
                reply->reject_text(providers.error());
                return;
            }
            reply->settle(discover_local_providers(*providers),
                          [](Reply& settled, const nlohmann::json& found) {
                              settled.resolve_json(write_json_compact(found));
                          });
        };
}

void register_additional_provider_commands(CommandBodies& bodies, const ManagedStates& states,
                                           UsageWake& usage_wake) {
    const auto additional = states.get<AdditionalProviderService>();
    if (!additional) {
        return;
    }
    // A reading answers in its reply form; a failure rejects with the error record.
    const auto settle = [](Reply& reply, AdditionalResult result) {
        if (!result) {
            reply.reject_json(write_json_compact(additional_error_to_value(result.error())));
            return;
        }
        reply.resolve_json(serialize_additional_snapshot(*result));
    };
    // `settle` captures nothing and is copied into the closure, but the service is held by
    // reference. The local handle ends with this function, so `states` must keep the service alive
    // for as long as the command can be called.
    bodies.refresh_additional_provider = [&service = *additional, &usage_wake,
                                          settle](const CallContext& context,
                                                  RefreshAdditionalProviderArguments arguments,
                                                  ReplyPtr reply) {
        // A missing force_refresh means an ordinary refresh. The result is kept in a variable so
        // that the wake can come between the read and the reply.
        auto result = refresh_additional_provider(service, arguments.provider_id,
                                                  arguments.force_refresh.value_or(false));
        // Comes before the page has its answer, and after a failed read as well as a successful
        // one.
        wake_after_read(usage_wake, context);
        settle(*reply, std::move(result));
    };
    bodies.connect_additional_provider = [&service = *additional,
                                          settle](const CallContext&,
                                                  ConnectAdditionalProviderArguments arguments,
                                                  ReplyPtr reply) {
        // Unlike the refresh, neither connecting nor forgetting is followed by a wake here.
        settle(*reply, connect_additional_provider(service, arguments.provider_id, arguments.token,
                                                   arguments.generation, arguments.ready));
    };
    bodies.forget_additional_provider = [&service = *additional](
                                            const CallContext&,
                                            ForgetAdditionalProviderArguments arguments,
                                            ReplyPtr reply) {
        // There is no reading to return, so this goes through the reply's own settle and not
        // through the lambda above, which would answer a failure with an error record.
        reply->settle(forget_additional_provider(service, arguments.provider_id, arguments.ready));
    };
}

void register_history_commands(CommandBodies& bodies, const ManagedStates& states,
                               UsageWake& usage_wake) {
    const auto history = states.get<HistoryService>();
    // Without the history service the command stays unset; it is not replaced by a body that
    // always fails.
    if (!history) {
        return;
    }
    bodies.read_usage_history = [&service = *history,
                                 &usage_wake](const CallContext& context,
                                              ReadUsageHistoryArguments arguments, ReplyPtr reply) {
        // The wake is passed as a callback so that the read can trigger it before it returns. The
        // callback borrows `context`, which belongs to this call, so read_usage_history must not
        // keep it for later. The directory is moved because nothing uses it afterwards.
        auto read = read_usage_history(service, arguments.provider_id,
                                       std::move(arguments.config_directory), arguments.days,
                                       [&] { usage_wake.wake_quick_panel(context); });
        reply->settle(std::move(read), &Reply::resolve_json);
    };
}

void register_provider_page_command(CommandBodies& bodies, platform::UrlOpener& opener,
                                    TaskPool& tasks) {
    bodies.open_provider_page =
        [&opener, &tasks](const CallContext&, OpenProviderPageArguments arguments, ReplyPtr reply) {
            // Worked out before a task is queued, so an address that cannot be given is refused at
            // once.
            auto address = provider_page_address(arguments.provider_id, arguments.page);
            if (!address) {
                reply->reject_text(address.error());
                return;
            }
            // The task runs after this body has returned, so the address and the reply are moved
            // into it. The opener is only referenced and has to outlive the tasks still in the
            // pool.
            tasks.submit([&opener, address = std::move(*address), reply = std::move(reply)] {
                // A result that tests true is the failure case, hence the rejection inside the
                // branch.
                if (opener.open_url(address)) {
                    reply->reject_text(kProviderPageNotOpenedText);
                    return;
                }
                reply->resolve_null();
            });
        };
}

void register_startup_commands(CommandBodies& bodies, platform::LoginItem& login_item) {
    bodies.startup_enabled = [&login_item](const CallContext&, NoArguments, ReplyPtr reply) {
        // An error from the read keeps its own text; the text named here is used only when the
        // step throws.
        settle_step(
            *reply, kLoginSettingCheckFailedText, [&] { return read_startup_state(login_item); },
            resolve_flag);
    };
    bodies.set_startup_enabled =
        [&login_item](const CallContext&, SetStartupEnabledArguments arguments, ReplyPtr reply) {
            // The reply is the flag that change_startup_state returns and not the one requested,
            // so the page should take the state from the reply.
            settle_step(
                *reply, kLoginSettingChangeFailedText,
                [&] { return change_startup_state(login_item, arguments.enabled); }, resolve_flag);
        };
}

void register_notification_commands(CommandBodies& bodies, platform::Notifier& notifier,
                                    std::atomic<int>& open_dialogs) {
    bodies.notification_permission = [&notifier](const CallContext&, NoArguments, ReplyPtr reply) {
        settle_step(
            *reply, kNotificationSettingsNotReadText,
            [&] { return read_notification_permission(notifier); }, resolve_permission);
    };
    bodies.request_notification_permission =
        [&notifier, &open_dialogs](const CallContext&, NoArguments, ReplyPtr reply) {
            // Only this command hands on the shared dialog counter; reading the permission above
            // does without it. The reply is the resulting permission as text, in the same form as
            // for the plain read.
            settle_step(
                *reply, kNotificationPermissionNotRequestedText,
                [&] { return ask_notification_permission(notifier, open_dialogs); },
                resolve_permission);
        };
    bodies.open_notification_settings = [&notifier](const CallContext&, NoArguments,
                                                    ReplyPtr reply) {
        // One text serves for both ways of failing, an error returned by open_settings and an
        // exception thrown by it.
        const std::string_view not_opened = platform_text::notification_settings_not_opened;
        settle_step(
            *reply, not_opened,
            [&]() -> std::expected<void, std::string> {
                // As with open_url, a result that tests true means failure.
                if (notifier.open_settings()) {
                    return std::unexpected(std::string(not_opened));
                }
                return {};
            },
            [](Reply& settled) { settled.resolve_null(); });
    };
    bodies.queue_usage_notification =
        [&notifier](const CallContext&, QueueUsageNotificationArguments arguments, ReplyPtr reply) {
            // Read outside settle_step, so a malformed list is refused with its own reason and
            // none of its notices is queued. The general text below is left for a queueing step
            // that throws.
            const auto notices = read_usage_notices(arguments.notices);
            if (!notices) {
                reply->reject_text(notices.error());
                return;
            }
            settle_step(
                *reply, kUsageNotificationNotQueuedText,
                [&] { return queue_usage_notification(notifier, *notices); },
                [](Reply& settled) { settled.resolve_null(); });
        };
}

void register_panel_shortcut_command(CommandBodies& bodies, PanelShortcut& shortcut,
                                     platform::ShortcutRegistrar& registrar) {
    bodies.set_panel_shortcut = [&shortcut, &registrar](const CallContext&,
                                                        SetPanelShortcutArguments arguments,
                                                        ReplyPtr reply) {
        // Only a shortcut that is present is checked. A missing one is no error: it is passed on
        // as none to apply_panel_shortcut.
        if (arguments.shortcut && !is_accepted_shortcut_text(*arguments.shortcut)) {
            reply->reject_text(kChooseShortcutText);
            return;
        }
        settle_step(
            *reply, kShortcutNotChangedText,
            [&] {
                // The kind of request matters beyond this call: a restored shortcut can be left
                // waiting for the desktop, and panel_shortcut_desktop below registers it once the
                // answer is there.
                return shortcut.apply_panel_shortcut(registrar, arguments.shortcut,
                                                     arguments.restore
                                                         ? platform::ShortcutRequest::Restored
                                                         : platform::ShortcutRequest::Chosen);
            },
            [](Reply& settled, const std::optional<std::string>& active) {
                // The reply is the shortcut that the step reports as active, which the page should
                // use in place of the one it sent; null means that none is active.
                if (active) {
                    settled.resolve_text(*active);
                } else {
                    settled.resolve_null();
                }
            });
    };
    // What the desktop makes of the shortcut: {"key": the desktop's name of the key it binds for
    // the active shortcut, "" while it waits for the user to choose one in its own settings,
    // or null; "refusal": why no shortcut can be set on this desktop, or null; "waiting": whether
    // the active shortcut waits for the desktop to answer at all and is not bound yet}. Answered
    // at once from what is known, also while a change waits on the desktop.
    bodies.panel_shortcut_desktop = [&shortcut, &registrar](const CallContext&, NoArguments,
                                                            ReplyPtr reply) {
        settle_step(
            *reply, kShortcutUnavailableText,
            [&]() -> std::expected<std::string, std::string> {
                const auto active = shortcut.active();
                // The desktop is asked only about an active shortcut. Without one the key is none
                // and is written as null.
                const auto key = active ? registrar.desktop_key(*active) : std::nullopt;
                const auto refusal = shortcut.refusal(registrar);
                const bool waiting = shortcut.waits_for_desktop();
                std::string json;
                JsonWriter object(json);
                object.begin_object();
                // The pairs hold pointers, so neither optional is copied. `*text` is the optional
                // and `**text` its string: an empty string is written as "" and only a missing one
                // as null, a difference the page relies on to recognise a key still to be chosen.
                for (const auto& [name, text] : {std::pair{"key", &key}, {"refusal", &refusal}}) {
                    object.key(name);
                    if (*text) {
                        object.string(**text);
                    } else {
                        object.null();
                    }
                }
                object.key("waiting");
                object.boolean(waiting);
                object.end_object();
                return json;
            },
            [](Reply& settled, std::string json) { settled.resolve_json(std::move(json)); });
        // Where this question brought the desktop's answer, a restored shortcut that waited for
        // it is registered now, after the page has its answer.
        shortcut.register_waiting(registrar);
    };
}

void register_export_commands(CommandBodies& bodies, const ExportServices& services) {
    // The struct is copied into each of the three export closures, so the one passed in may go
    // away after registration.
    bodies.save_usage_export = [services](const CallContext& context,
                                          SaveUsageExportArguments arguments, ReplyPtr reply) {
        reply->settle(save_usage_export(services, arguments.format, arguments.content,
                                        context.origin.window_label),
                      &Reply::resolve_bool);
    };
    bodies.save_support_export = [services](const CallContext& context,
                                            SaveSupportExportArguments arguments, ReplyPtr reply) {
        // Checked before the export starts, so a wrong kind saves nothing.
        const auto kind = read_support_export_kind(arguments.kind);
        if (!kind) {
            reply->reject_text(kind.error());
            return;
        }
        reply->settle(
            save_support_export(services, *kind, arguments.content, context.origin.window_label),
            &Reply::resolve_bool);
    };
    bodies.open_preferences_import = [services](const CallContext& context, NoArguments,
                                                ReplyPtr reply) {
        const auto text = open_preferences_import(services, context.origin.window_label);
        // Two layers are unwrapped here: `!text` is a failed import, `!*text` a call that
        // succeeded without yielding a text, answered with null so that the page does not show it
        // as an error.
        if (!text) {
            reply->reject_text(text.error());
        } else if (!*text) {
            reply->resolve_null();
        } else {
            reply->resolve_text(**text);
        }
    };
}

void register_commands(CommandBodies& bodies, const CommandServices& services) {
    register_shell_commands(bodies, ShellCommandServices{
                                        .pending_changes = services.pending_changes,
                                        .panel_pinned = services.panel_pinned,
                                        .tray_menu = services.tray_menu,
                                    });
    register_panel_commands(bodies, PanelCommandServices{
                                        .panel = services.panel,
                                        .usage_wake = services.usage_wake,
                                        .clock = services.clock,
                                        .status_item = services.status_item,
                                    });
    // An empty function leaves quit_app unset, so calling it can never throw for want of a target.
    if (services.quit) {
        bodies.quit_app = [quit = services.quit](const CallContext&, NoArguments, ReplyPtr reply) {
            // The reply goes out first, because once quitting has begun there may be no page left
            // to receive it.
            reply->resolve_null();
            quit();
        };
    }
    // Having the states does not mean that every service is among them; each of these three
    // functions checks again for the ones it needs and returns without registering if one is
    // absent.
    if (services.states != nullptr) {
        register_provider_commands(bodies, *services.states, services.usage_wake);
        register_additional_provider_commands(bodies, *services.states, services.usage_wake);
        register_history_commands(bodies, *services.states, services.usage_wake);
    }
    if (services.exports != nullptr) {
        register_export_commands(bodies, *services.exports);
    }
    // A group that needs two services is installed only when both are there, because its bodies
    // use them without a null test of their own. The same holds for the notification and shortcut
    // groups below.
    if (services.url_opener != nullptr && services.tasks != nullptr) {
        register_provider_page_command(bodies, *services.url_opener, *services.tasks);
    }
    if (services.login_item != nullptr) {
        register_startup_commands(bodies, *services.login_item);
    }
    if (services.notifier != nullptr && services.open_dialogs != nullptr) {
        register_notification_commands(bodies, *services.notifier, *services.open_dialogs);
    }
    if (services.panel_shortcut != nullptr && services.shortcut_registrar != nullptr) {
        register_panel_shortcut_command(bodies, *services.panel_shortcut,
                                        *services.shortcut_registrar);
    }
}

} // namespace tessaline::shell
