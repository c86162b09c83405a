#include "providers/store_file.h"

#include "support/atomic_file.h"
#include "support/bounded_read.h"
#include "support/json.h"

#include <string>
#include <vector>

namespace tessaline {

namespace {

// Walks the document once more and refuses any object that names a member twice, except the
// "entries" object of the top level: that one is a map, and a repeated key there simply means the
// later entry replaces the earlier one.
class RepeatedMemberCheck final : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }

    bool start_object(std::size_t) override {
        const bool entries_map =
            frames_.size() == 1 && frames_.front().object && frames_.front().last_key == "entries";
        frames_.push_back(Frame{.object = true, .map = entries_map, .keys = {}, .last_key = {}});
        return true;
    }
    bool key(string_t& name) override {
        Frame& frame = frames_.back();
        if (!frame.map) {
            for (const auto& seen : frame.keys) {
                if (seen == name) {
                    return false;
                }
            }
            frame.keys.push_back(name);
        }
        frame.last_key = name;
        return true;
    }
    bool end_object() override {
        frames_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        frames_.push_back(Frame{.object = false, .map = false, .keys = {}, .last_key = {}});
        return true;
    }
    bool end_array() override {
        frames_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    struct Frame {
        bool object = false;
        bool map = false;
        std::vector<std::string> keys; // records have a handful of members: a list is enough
        std::string last_key;
    };
    std::vector<Frame> frames_;
};

bool has_repeated_members(std::string_view text) {
    RepeatedMemberCheck check;
    try {
        return !nlohmann::json::sax_parse(text, &check);
    } catch (const std::exception&) {
        return true;
    }
}

} // namespace

std::optional<nlohmann::json> read_store_entries(const std::filesystem::path& path,
                                                 std::size_t max_bytes) {
    // One byte more than allowed tells an oversized file from one of exactly the limit.
    auto bytes = read_regular_file_limited(path, max_bytes + 1);
    if (!bytes || bytes->size() > max_bytes) {
        return std::nullopt;
    }
    auto document = parse_json(*bytes);
    if (!document || has_repeated_members(*bytes)) {
        return std::nullopt;
    }
    const nlohmann::json* entries = find_member(*document, "entries");
    if (entries == nullptr || !entries->is_object()) {
        return std::nullopt;
    }
    return *entries;
}

const nlohmann::json* find_member(const nlohmann::json& object, std::string_view name) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto& members = object.get_ref<const nlohmann::json::object_t&>();
    auto it = members.find(name);
    return it == members.end() ? nullptr : &it->second;
}

void write_store_file(const std::optional<std::filesystem::path>& path, std::string_view bytes) {
    if (!path || path->parent_path().empty()) {
        return;
    }
    // The result is deliberately dropped: a cache that cannot be written only costs a fresh read
    // after the next start.
    static_cast<void>(write_file_atomically(*path, bytes));
}

} // namespace tessaline
