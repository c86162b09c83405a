#include "support/held_place.h"

#include "support/platform_texts.h"
#include "support/text.h"

#include <fmt/format.h>

namespace tessaline {

std::string place_not_answering_text(const std::filesystem::path& place) {
    // The table's text, whose translations the page finds by the text around the folder.
    return fmt::format(fmt::runtime(platform_text::folder_not_answering),
                       fmt::arg("folder", to_valid_utf8(place.native())));
}

std::string place_step_failed_text(const std::filesystem::path& place) {
    return fmt::format("The folder \"{}\" could not be read.", to_valid_utf8(place.native()));
}

HeldPlaces::HeldPlaces() : registry_(std::make_shared<Registry>()) {}

std::expected<void, std::string> HeldPlaces::claim(const std::string& place,
                                                   SteadyInstant deadline) {
    std::unique_lock hold(registry_->mutex);
    for (;;) {
        const auto found = registry_->busy.find(place);
        if (found == registry_->busy.end()) {
            registry_->busy.emplace(place, false);
            return {};
        }
        // A held place answers nobody until its worker ends; one still in time is waited for,
        // within this step's own deadline.
        if (found->second ||
            registry_->changed.wait_until(hold, deadline) == std::cv_status::timeout) {
            return std::unexpected(place_not_answering_text(place));
        }
    }
}

bool HeldPlaces::held(const std::filesystem::path& place) const {
    std::lock_guard hold(registry_->mutex);
    const auto found = registry_->busy.find(place.native());
    return found != registry_->busy.end() && found->second;
}

HeldPlaces& held_places() {
    // Never destroyed: held workers may end after the program's static objects are gone.
    static auto* places = new HeldPlaces();
    return *places;
}

} // namespace tessaline
