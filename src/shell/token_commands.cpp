/*
 * Fills four command bodies, each of which hands its arguments to one provider-layer function and
 * settles the reply with what comes back. The bodies keep no state of their own: they work on the
 * services in the caller's struct and differ in which of those they pass on and in how the result
 * becomes a reply.
 */
#include "shell/token_commands.h"

#include "shell/refresh_command.h"

#include "providers/errors.h"
#include "providers/tokens/saved_connections.h"
#include "support/json.h"

namespace tessaline::shell {

void register_account_token_commands(CommandBodies& bodies, const AccountTokenCommandState& state) {
    // Capturing `state` copies the struct, but its members are references, so the copy still
    // refers to the caller's services and those must outlive the bodies.
    bodies.connect_account_token = [state](const CallContext&,
                                           ConnectAccountTokenArguments arguments, ReplyPtr reply) {
        // The optional view made from `id` points into `arguments`, a parameter of this lambda, so
        // it stays valid until the body returns.
        const auto& id = arguments.account_id;
        auto result =
            connect_account_token(state.core, state.tokens, arguments.provider_id, arguments.token,
                                  id ? std::optional<std::string_view>(*id) : std::nullopt,
                                  arguments.generation, arguments.ready);
        settle_refresh_result(*reply, result);
    };
    bodies.forget_account_token = [state](const CallContext&, ForgetAccountTokenArguments arguments,
                                          ReplyPtr reply) {
        const auto result =
            forget_account_token(state.core, state.tokens, arguments.provider_id, arguments.ready);
        reply->settle(result);
    };
    bodies.unlock_saved_connection = [state](const CallContext&,
                                             UnlockSavedConnectionArguments arguments,
                                             ReplyPtr reply) {
        const auto result = unlock_saved_connection(state.tokens.tokens, arguments.connection_id);
        reply->settle(result);
    };
    bodies.saved_connection_matches = [state](const CallContext&,
                                              SavedConnectionMatchesArguments arguments,
                                              ReplyPtr reply) {
        const auto result =
            saved_connection_matches(state.core, state.additional_key_locks, state.tokens.tokens,
                                     arguments.connection_id, arguments.generation);
        // The success value is a boolean, so the resolver for it is named here.
        reply->settle(result, &Reply::resolve_bool);
    };
}

} // namespace tessaline::shell
