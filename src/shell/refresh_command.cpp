/*
 * Runs one provider refresh for the page: the call's arguments become a RefreshRequest, the
 * refresh blocks until it has a result, and that result settles the reply.
 */
#include "shell/refresh_command.h"

#include "providers/errors.h"
#include "providers/refresh.h"
#include "support/json.h"

#include <utility>

namespace tessaline::shell {

void settle_refresh_result(Reply& reply, const RefreshResult& result) {
    if (!result) {
        // The error goes out as a JSON record, not as a text, so the page can read its members.
        reply.reject_json(write_json_compact(provider_error_to_value(result.error())));
        return;
    }
    reply.resolve_json(serialize_refresh_result(*result));
}

void register_refresh_provider_command(CommandBodies& bodies, ProviderService& service,
                                       UsageWake& usage_wake) {
    bodies.refresh_provider = [&service, &usage_wake](const CallContext& context,
                                                      RefreshProviderArguments arguments,
                                                      ReplyPtr reply) {
        RefreshRequest request{.provider = arguments.provider_id};
        request.config_directory = std::move(arguments.config_directory);
        // An option the page left out counts as false.
        request.token_mode = arguments.token_mode.value_or(false);
        request.claude_live = arguments.claude_live.value_or(false);
        request.force_refresh = arguments.force_refresh.value_or(false);
        const RefreshResult result = refresh_core_provider(service, request);
        // Comes before the result is looked at, so a failed refresh wakes the page as well.
        wake_after_read(usage_wake, context);
        settle_refresh_result(*reply, result);
    };
}

} // namespace tessaline::shell
