#include "shell/refresh_command.h"

#include "providers/refresh.h"

#include <utility>

namespace tessaline::shell {

void register_refresh_provider_command(CommandBodies& bodies, ProviderService& service) {
    bodies.refresh_provider = [&service](const CallContext& context,
                                         RefreshProviderArguments arguments, ReplyPtr reply) {
        RefreshRequest request{.provider = arguments.provider_id};
        request.config_directory = std::move(arguments.config_directory);
        request.token_mode = arguments.token_mode.value_or(false);
        request.claude_live = arguments.claude_live.value_or(false);
        request.force_refresh = arguments.force_refresh.value_or(false);
        auto outcome = refresh_provider(service, context.origin.window_label, request);
        if (!outcome) {
            reply->reject_json(std::move(outcome.error()));
            return;
        }
        reply->resolve_json(std::move(*outcome));
    };
}

} // namespace tessaline::shell
