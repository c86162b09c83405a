/*
 * Takes a command call that names its command as text, finds the row for it, and runs the matching
 * body on the main thread or a pool worker. The queued job checks that a panel-only command came
 * from a window, turns the JSON arguments into a typed record, checks the window's label, and
 * hands record and reply to the registered body. The reader keeps the first argument error, so a
 * decoder runs to its end and the error is tested once afterwards. Table, enum and the switch that
 * picks the body come from one macro list, which keeps them in step.
 */
#include "shell/dispatcher.h"

#include "support/json.h"
#include "support/text.h"

#include <array>
#include <limits>
#include <utility>

#include <fmt/format.h>

namespace tessaline::shell {
namespace {

// One row per command, in the order of the macro list. The rows are compile-time constants with
// static storage, so pointers and references to them stay valid while queued jobs wait to run.
constexpr std::array<CommandSpec, kCommandCount> kCommandTable = {
#define TESSALINE_COMMAND_ROW(name, Enum, Arguments, runs, window, rejection)                      \
    CommandSpec{#name, Command::Enum, RunsOn::runs, WindowRule::window, rejection},
    TESSALINE_COMMANDS(TESSALINE_COMMAND_ROW)
#undef TESSALINE_COMMAND_ROW
};

// Checked at compile time: row 0 must hold the command whose enum value is 0, row 1 the next, and
// so on. command_spec relies on this, because it indexes without a search or a bounds check.
constexpr bool table_follows_command_order() {
    for (std::size_t index = 0; index < kCommandTable.size(); ++index) {
        if (static_cast<std::size_t>(kCommandTable[index].command) != index) {
            return false;
        }
    }
    return true;
}
static_assert(table_follows_command_order(), "command_spec indexes the table by Command");

// What a mismatch names: the kind of the value found, with the value itself for numbers and
// booleans. Text is never repeated, since an argument may hold a secret.
std::string describe_value(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return fmt::format("boolean `{}`", value.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return fmt::format("integer `{}`", value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
        return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float: {
        // Floats go through the JSON writer rather than the formatter, so the number in the
        // message is spelled the way this program writes JSON.
        std::string number;
        JsonWriter(number).f64(value.get<double>());
        return fmt::format("floating point `{}`", number);
    }
    case nlohmann::json::value_t::string:
        return "string";
    case nlohmann::json::value_t::array:
        return "sequence";
    default:
        return "map";
    }
}

// For a value of an accepted kind whose content is refused, hence "invalid value" where
// type_mismatch_detail says "invalid type". For example 256 for a small count gives "invalid
// value: integer `256`, expected an integer from 0 to 255".
std::string out_of_range_detail(const nlohmann::json& found, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", describe_value(found), expected);
}

// An integer of the JSON text within [low, high]; fractions ("5.0") and exponents are not
// integers here, as the reader keeps them apart.
template <typename Integer>
std::optional<Integer> integer_within(const nlohmann::json& value, std::int64_t low,
                                      std::uint64_t high) {
    // The unsigned test has to come first, since is_number_integer is also true for unsigned
    // values. Read as signed, 18446744073709551615 would turn into -1 and could pass a check that
    // allows negatives. `low` is not compared here, so it must be zero or less, as it is for the
    // readers below.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > high) {
            return std::nullopt;
        }
        return static_cast<Integer>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        // The sign is tested before the cast: -1 cast to unsigned would become a huge number and
        // be compared with `high` wrongly. With low 0, -1 is refused by the first half of the
        // condition; with the 64-bit minimum as low, it is accepted.
        if (number < low || (number >= 0 && static_cast<std::uint64_t>(number) > high)) {
            return std::nullopt;
        }
        return static_cast<Integer>(number);
    }
    return std::nullopt;
}

constexpr std::string_view kExpectedU32 = "an integer from 0 to 4294967295";
constexpr std::string_view kExpectedSmallCount = "an integer from 0 to 255";
constexpr std::string_view kExpectedProvider = "`claude`, `codex` or `cursor`";

// Reads the arguments of one call in the order of its table row. The first argument that is
// missing or of the wrong kind is remembered as the call's error; every later read is skipped
// and returns an empty value, so a decoder reads its row straight through.
class ArgumentReader {
public:
    // `args` is kept by reference and the readers move strings and raw values out of it, so it
    // must outlive the reader and each key should be read only once. `command` is a view and must
    // outlive the reader too.
    ArgumentReader(std::string_view command, nlohmann::json& args,
                   std::shared_ptr<PageConnection> page)
        : command_(command), args_(args), page_(std::move(page)) {}

    // To be tested after decoding and before the record is used: once it is set, fields of the
    // record may hold placeholders such as an empty string, 0 or false that the page never sent.
    const std::optional<std::string>& error() const { return error_; }

    std::string text(std::string_view key) {
        auto* value = required(key);
        if (value == nullptr) {
            return {};
        }
        if (!value->is_string()) {
            mismatch(key, *value, "a string");
            return std::string();
        }
        // Moved rather than copied, so a long export or a token is not duplicated; the argument
        // left behind has no dependable content.
        return std::move(value->get_ref<std::string&>());
    }

    // Absent and null both give no value, while an empty string is returned as a present, empty
    // text. The two cases stay distinct for the body.
    std::optional<std::string> optional_text(std::string_view key) {
        auto* value = optional(key);
        if (value == nullptr) {
            return std::nullopt;
        }
        if (!value->is_string()) {
            mismatch(key, *value, "a string or null");
            return std::nullopt;
        }
        return std::move(value->get_ref<std::string&>());
    }

    bool boolean(std::string_view key) {
        auto* value = required(key);
        if (value == nullptr) {
            return false;
        }
        // No conversion takes place: 0, 1 and "true" are mismatches.
        if (!value->is_boolean()) {
            mismatch(key, *value, "a boolean");
            return false;
        }
        return value->get<bool>();
    }

    std::optional<bool> optional_boolean(std::string_view key) {
        auto* value = optional(key);
        if (value == nullptr) {
            return std::nullopt;
        }
        if (!value->is_boolean()) {
            mismatch(key, *value, "a boolean or null");
            return std::nullopt;
        }
        return value->get<bool>();
    }

    // 0 is returned both for a real id of 0 and for a failed read; only error() tells them apart.
    std::uint32_t change_id(std::string_view key) {
        auto* value = required(key);
        if (value == nullptr) {
            return 0;
        }
        return integer<std::uint32_t>(key, *value, 0, std::numeric_limits<std::uint32_t>::max(),
                                      kExpectedU32)
            .value_or(0);
    }

    // An optional unsigned 32-bit integer; absent or null: none.
    std::optional<std::uint32_t> optional_u32(std::string_view key) {
        auto* value = optional(key);
        if (value == nullptr) {
            return std::nullopt;
        }
        return integer<std::uint32_t>(key, *value, 0, std::numeric_limits<std::uint32_t>::max(),
                                      kExpectedU32);
    }

    // The whole signed 64-bit range is accepted, negatives included. The upper bound still
    // matters, because JSON can carry unsigned values beyond it: 9223372036854775808 is one too
    // large and is refused instead of wrapping to a negative deadline.
    std::optional<std::int64_t> deadline(std::string_view key) {
        auto* value = optional(key);
        if (value == nullptr) {
            return std::nullopt;
        }
        return integer<std::int64_t>(key, *value, std::numeric_limits<std::int64_t>::min(),
                                     std::numeric_limits<std::int64_t>::max(),
                                     "a 64-bit integer or null");
    }

    // Integers and fractions are both accepted, so 480 and 480.5 each give a double. No range is
    // applied at this point; limiting the height is left to whoever uses it.
    double height(std::string_view key, double absent) {
        auto* value = optional(key);
        if (value == nullptr) {
            return absent;
        }
        if (!value->is_number()) {
            mismatch(key, *value, "a number or null");
            return absent;
        }
        return value->get<double>();
    }

    // 255 is the largest accepted value; 256 ends the call with an error rather than being cut
    // down to 0 by the narrowing to eight bits.
    std::optional<std::uint8_t> small_count(std::string_view key) {
        auto* value = optional(key);
        if (value == nullptr) {
            return std::nullopt;
        }
        return integer<std::uint8_t>(key, *value, 0, 255, kExpectedSmallCount);
    }

    std::optional<std::vector<std::uint8_t>> byte_list(std::string_view key) {
        auto* value = optional(key);
        if (value == nullptr) {
            return std::nullopt;
        }
        if (!value->is_array()) {
            mismatch(key, *value, "a sequence of integers from 0 to 255 or null");
            return std::nullopt;
        }
        // An empty list gives a present but empty vector, which differs from the missing value
        // returned for an absent or null key.
        std::vector<std::uint8_t> bytes;
        bytes.reserve(value->size());
        for (const auto& element : *value) {
            // One bad element refuses the whole list, so the body never gets a partial one: [1,
            // 256] fails at the second element. The error names the key of the list and the value
            // found, not the element's position.
            auto byte = integer<std::uint8_t>(key, element, 0, 255, kExpectedSmallCount);
            if (!byte) {
                return std::nullopt;
            }
            bytes.push_back(*byte);
        }
        return bytes;
    }

    // The provider returned beside an error is only a filler for the record, which run_body drops
    // once it sees the error.
    CoreProvider provider_id(std::string_view key) {
        auto* value = required(key);
        if (value == nullptr) {
            return CoreProvider::Claude;
        }
        // A provider is named by its id, or by an object whose only member is the id holding
        // null (the form the page's serializer may produce for a unit value).
        if (value->is_object() && value->size() == 1 && value->begin().value().is_null()) {
            // An object with an unknown id falls through to the string test below and is reported
            // as a map, that is, as a value of the wrong kind.
            if (auto provider = parse_core_provider(value->begin().key())) {
                return *provider;
            }
        }
        if (!value->is_string()) {
            mismatch(key, *value, kExpectedProvider);
            return CoreProvider::Claude;
        }
        auto provider = parse_core_provider(value->get_ref<const std::string&>());
        if (!provider) {
            // The value is a string, so the kind is right and the content is not. The message
            // lists the accepted ids but says only "string" for what was found, so the text sent
            // is not echoed.
            fail(key, out_of_range_detail(*value, kExpectedProvider));
            return CoreProvider::Claude;
        }
        return *provider;
    }

    // A channel is written {"channel": K}, K a number the page chose; absent or null means the
    // command got no channel.
    std::optional<CallbackChannel> channel(std::string_view key) {
        auto* value = optional(key);
        if (value == nullptr) {
            return std::nullopt;
        }
        constexpr std::string_view expected = "a callback channel {\"channel\": K} or null";
        // Presence is tested before the member is read, because operator[] on a non-const JSON
        // object would insert a null member for a missing key. Other members beside "channel" are
        // ignored.
        if (!value->is_object() || !value->contains("channel")) {
            mismatch(key, *value, expected);
            return std::nullopt;
        }
        // The same expected text serves a wrong kind and a number out of range, so {"channel": -1}
        // is answered with the full form of a channel and not just with the range of K.
        auto id = integer<std::uint32_t>(key, (*value)["channel"], 0,
                                         std::numeric_limits<std::uint32_t>::max(), expected);
        if (!id) {
            return std::nullopt;
        }
        return CallbackChannel(page_, *id);
    }

    // An argument its body decodes itself: the value as sent, null when absent.
    nlohmann::json raw(std::string_view key) {
        auto* value = optional(key);
        return value == nullptr ? nlohmann::json() : std::move(*value);
    }

    // The same for a key that must be present; a JSON null is handed over for the body to
    // refuse as a value of the wrong kind.
    nlohmann::json required_raw(std::string_view key) {
        auto* value = required(key);
        return value == nullptr ? nlohmann::json() : std::move(*value);
    }

private:
    // The value of a key that must be present (null counts as present, and is then a
    // mismatch of its kind); null when the read ended the call.
    nlohmann::json* required(std::string_view key) {
        auto* value = lookup(key);
        // No pointer and no error means that the key itself is absent. If the payload was not an
        // object, lookup has already recorded that, and its message stays the one reported.
        if (value == nullptr && !error_) {
            fail(key, fmt::format("command {} missing required key {}", command_, key));
        }
        return value;
    }

    // The value of an optional key; null when absent, JSON null, or the call already failed.
    nlohmann::json* optional(std::string_view key) {
        auto* value = lookup(key);
        return value == nullptr || value->is_null() ? nullptr : value;
    }

    // The single way to the arguments, which is what makes reads stop after the first error. The
    // pointer returned leads into the call's own JSON, so callers can move the value out.
    nlohmann::json* lookup(std::string_view key) {
        if (error_) {
            return nullptr;
        }
        // A null payload counts as a call without arguments: optional keys read as absent, and a
        // required key is reported as missing by required().
        if (args_.is_null()) {
            return nullptr;
        }
        // Refused for optional keys as well. Otherwise a call with a list or a string as its
        // payload would silently run with defaults.
        if (!args_.is_object()) {
            fail(key, fmt::format("command {} expected a value for key {} but the IPC call "
                                  "used a bytes payload",
                                  command_, key));
            return nullptr;
        }
        auto found = args_.find(key);
        return found == args_.end() ? nullptr : &*found;
    }

    template <typename Integer>
    std::optional<Integer> integer(std::string_view key, const nlohmann::json& value,
                                   std::int64_t low, std::uint64_t high,
                                   std::string_view expected) {
        // Separates the two errors: a fraction or a string is a wrong kind, while an integer
        // outside the bounds is a wrong value. 5.0 ends here, because it was read as a floating
        // point number.
        if (!value.is_number_integer()) {
            mismatch(key, value, expected);
            return std::nullopt;
        }
        auto number = integer_within<Integer>(value, low, high);
        if (!number) {
            fail(key, out_of_range_detail(value, expected));
        }
        return number;
    }

    void mismatch(std::string_view key, const nlohmann::json& found, std::string_view expected) {
        fail(key, type_mismatch_detail(found, expected));
    }

    void fail(std::string_view key, std::string_view detail) {
        // The first failure wins, so the page is told about the earliest bad argument in reading
        // order and later ones cannot overwrite it.
        if (!error_) {
            error_ = argument_error_text(command_, key, detail);
        }
    }

    std::string_view command_;
    nlohmann::json& args_;
    // Handed to the callback channels made from the arguments, which need the connection of the
    // calling page.
    std::shared_ptr<PageConnection> page_;
    std::optional<std::string> error_;
};

// ---- One decoder per argument record, reading the row's keys in table order ---------------

NoArguments decode(ArgumentReader&, std::type_identity<NoArguments>) {
    // Nothing is read, so the error stays unset and any payload is accepted, even one that is not
    // an object. The second parameter is only a tag: overloads cannot differ by return type alone,
    // so it selects the decoder for a record.
    return {};
}

SetLanguageArguments decode(ArgumentReader& in, std::type_identity<SetLanguageArguments>) {
    return {in.text("language")};
}

ResizeQuickArguments decode(ArgumentReader& in, std::type_identity<ResizeQuickArguments>) {
    // The height for an absent argument is taken from the record's own initial value, so the
    // default is kept in one place.
    return {in.height("height", ResizeQuickArguments{}.height)};
}

SetPanelPinnedArguments decode(ArgumentReader& in, std::type_identity<SetPanelPinnedArguments>) {
    return {in.boolean("pinned")};
}

SetUsageWakeArguments decode(ArgumentReader& in, std::type_identity<SetUsageWakeArguments>) {
    return {in.deadline("deadline")};
}

SetTraySummaryArguments decode(ArgumentReader& in, std::type_identity<SetTraySummaryArguments>) {
    SetTraySummaryArguments arguments;
    // The order of these reads is visible to the page: if both "summary" and "more" are wrong, the
    // error names "summary". Moving a line changes which error is reported.
    arguments.summary = in.text("summary");
    // Passed on undecoded, so a malformed "status" or "items" raises no error here and it is up to
    // the body to check them.
    arguments.status = in.raw("status");
    arguments.items = in.raw("items");
    arguments.more = in.small_count("more");
    arguments.windows_icon = in.byte_list("windowsIcon");
    return arguments;
}

FinishConnectionChangeArguments decode(ArgumentReader& in,
                                       std::type_identity<FinishConnectionChangeArguments>) {
    FinishConnectionChangeArguments arguments;
    arguments.id = in.change_id("id");
    arguments.saved = in.boolean("saved");
    return arguments;
}

OpenProviderPageArguments decode(ArgumentReader& in,
                                 std::type_identity<OpenProviderPageArguments>) {
    OpenProviderPageArguments arguments;
    arguments.provider_id = in.text("providerId");
    arguments.page = in.text("page");
    return arguments;
}

SetStartupEnabledArguments decode(ArgumentReader& in,
                                  std::type_identity<SetStartupEnabledArguments>) {
    return {in.boolean("enabled")};
}

SetPanelShortcutArguments decode(ArgumentReader& in,
                                 std::type_identity<SetPanelShortcutArguments>) {
    SetPanelShortcutArguments arguments;
    arguments.shortcut = in.optional_text("shortcut");
    // Absent, null and false mean the same here, unlike the shortcut above, which stays optional
    // so that the body can see that none was given.
    arguments.restore = in.optional_boolean("restore").value_or(false);
    return arguments;
}

RefreshProviderArguments decode(ArgumentReader& in, std::type_identity<RefreshProviderArguments>) {
    RefreshProviderArguments arguments;
    arguments.provider_id = in.provider_id("providerId");
    arguments.config_directory = in.optional_text("configDirectory");
    // The three flags stay optional instead of falling back to false, so the body can tell "not
    // sent" from an explicit false.
    arguments.token_mode = in.optional_boolean("tokenMode");
    arguments.claude_live = in.optional_boolean("claudeLive");
    arguments.force_refresh = in.optional_boolean("forceRefresh");
    return arguments;
}

ReadUsageHistoryArguments decode(ArgumentReader& in,
                                 std::type_identity<ReadUsageHistoryArguments>) {
    ReadUsageHistoryArguments arguments;
    arguments.provider_id = in.provider_id("providerId");
    arguments.config_directory = in.optional_text("configDirectory");
    arguments.days = in.optional_u32("days");
    return arguments;
}

ValidateProfileArguments decode(ArgumentReader& in, std::type_identity<ValidateProfileArguments>) {
    ValidateProfileArguments arguments;
    arguments.provider_id = in.provider_id("providerId");
    arguments.directory = in.text("directory");
    return arguments;
}

DiscoverLocalProvidersArguments decode(ArgumentReader& in,
                                       std::type_identity<DiscoverLocalProvidersArguments>) {
    // Only the presence of the key is checked; the shape of the list is left to the body.
    return {in.required_raw("providerIds")};
}

SaveUsageExportArguments decode(ArgumentReader& in, std::type_identity<SaveUsageExportArguments>) {
    SaveUsageExportArguments arguments;
    arguments.format = in.text("format");
    arguments.content = in.text("content");
    return arguments;
}

SaveSupportExportArguments decode(ArgumentReader& in,
                                  std::type_identity<SaveSupportExportArguments>) {
    SaveSupportExportArguments arguments;
    // A missing "kind" is reported here, before "content" is read, but a "kind" of the wrong type
    // passes and is left to the body.
    arguments.kind = in.required_raw("kind");
    arguments.content = in.text("content");
    return arguments;
}

ConnectAccountTokenArguments decode(ArgumentReader& in,
                                    std::type_identity<ConnectAccountTokenArguments>) {
    ConnectAccountTokenArguments arguments;
    arguments.provider_id = in.provider_id("providerId");
    arguments.token = in.text("token");
    arguments.account_id = in.optional_text("accountId");
    arguments.generation = in.optional_text("generation");
    arguments.ready = in.channel("ready");
    return arguments;
}

ForgetAccountTokenArguments decode(ArgumentReader& in,
                                   std::type_identity<ForgetAccountTokenArguments>) {
    ForgetAccountTokenArguments arguments;
    arguments.provider_id = in.provider_id("providerId");
    arguments.ready = in.channel("ready");
    return arguments;
}

UnlockSavedConnectionArguments decode(ArgumentReader& in,
                                      std::type_identity<UnlockSavedConnectionArguments>) {
    return {in.text("connectionId")};
}

SavedConnectionMatchesArguments decode(ArgumentReader& in,
                                       std::type_identity<SavedConnectionMatchesArguments>) {
    SavedConnectionMatchesArguments arguments;
    arguments.connection_id = in.text("connectionId");
    arguments.generation = in.text("generation");
    return arguments;
}

QueueUsageNotificationArguments decode(ArgumentReader& in,
                                       std::type_identity<QueueUsageNotificationArguments>) {
    return {in.required_raw("notices")};
}

RefreshAdditionalProviderArguments decode(ArgumentReader& in,
                                          std::type_identity<RefreshAdditionalProviderArguments>) {
    RefreshAdditionalProviderArguments arguments;
    arguments.provider_id = in.text("providerId");
    arguments.force_refresh = in.optional_boolean("forceRefresh");
    return arguments;
}

ConnectAdditionalProviderArguments decode(ArgumentReader& in,
                                          std::type_identity<ConnectAdditionalProviderArguments>) {
    ConnectAdditionalProviderArguments arguments;
    arguments.provider_id = in.text("providerId");
    // Read before the token, the other way round from connect_account_token: if both are wrong,
    // the error is about the channel.
    arguments.ready = in.channel("ready");
    arguments.token = in.text("token");
    arguments.generation = in.optional_text("generation");
    return arguments;
}

ForgetAdditionalProviderArguments decode(ArgumentReader& in,
                                         std::type_identity<ForgetAdditionalProviderArguments>) {
    ForgetAdditionalProviderArguments arguments;
    arguments.provider_id = in.text("providerId");
    arguments.ready = in.channel("ready");
    return arguments;
}

// Decodes the arguments, applies the row's window rule and hands over to the body.
template <typename Arguments>
void run_body(const CommandSpec& spec, const CommandBody<Arguments>& body, CommandCall& call) {
    const auto& reply = call.reply;
    // From here on the call's arguments are used up, as decoding moves values out of them. The job
    // runs a call once, so they are not needed again.
    ArgumentReader reader(spec.name, call.args, call.context.page);
    Arguments arguments = decode(reader, std::type_identity<Arguments>{});
    // The order of the checks decides which answer a call with several problems gets: argument
    // errors first, then the window label, then the missing body. A badly formed call to an
    // unregistered command is thus told about its arguments.
    if (reader.error()) {
        reply->reject_text(*reader.error());
        return;
    }
    // run_command has already turned away callers that are not windows; this turns away windows
    // other than the panel, with the text from the command's own row.
    if (spec.window == WindowRule::PanelOnly &&
        call.context.origin.window_label != kPanelWindowLabel) {
        reply->reject_text(spec.window_rejection);
        return;
    }
    // An empty slot means that no subsystem registered the command in this program. The page gets
    // an answer saying so, where calling the empty slot would throw.
    if (!body) {
        reply->reject_text(command_unavailable_text(spec.name));
        return;
    }
    // The reply goes along with the record, and nothing here settles it afterwards: answering is
    // the body's task, at once or later.
    body(call.context, std::move(arguments), reply);
}

void run_command(const CommandBodies& bodies, const CommandSpec& spec, CommandCall& call) {
    // The window is known before any argument is read.
    if (spec.window == WindowRule::PanelOnly && !call.context.origin.is_window) {
        call.reply->reject_text(kNotAWindowText);
        return;
    }
    // The macro writes one case per command, pairing the body slot of the same name with its
    // record type. A new row in the list therefore also needs a slot with that name and a decode
    // overload for its record, or this does not compile.
    switch (spec.command) {
#define TESSALINE_COMMAND_CASE(name, Enum, Arguments, runs, window, rejection)                     \
    case Command::Enum:                                                                            \
        return run_body(spec, bodies.name, call);
        TESSALINE_COMMANDS(TESSALINE_COMMAND_CASE)
#undef TESSALINE_COMMAND_CASE
    }
}

} // namespace

std::span<const CommandSpec> command_table() {
    return kCommandTable;
}

// Names are compared exactly, case included. The pointer leads into the static table, so it can be
// kept without regard to lifetime; null means that there is no such command.
const CommandSpec* find_command(std::string_view name) {
    for (const auto& spec : kCommandTable) {
        if (spec.name == name) {
            return &spec;
        }
    }
    return nullptr;
}

// Expects a real enumerator: a value cast from a number outside the table would read past its end.
const CommandSpec& command_spec(Command command) {
    return kCommandTable[static_cast<std::size_t>(command)];
}

std::string command_not_found_text(std::string_view name) {
    // The limit counts bytes, not characters, and a name of exactly the limit is shown whole.
    if (name.size() <= kShownCommandNameBytes) {
        return fmt::format("Command {} not found", name);
    }
    // Whole characters only, so that the text stays UTF-8.
    std::size_t end = 0;
    while (end < name.size()) {
        // Looks at where the next character would end before taking it in. If a two-byte character
        // starts on the last allowed byte, `next` is one past the limit, so the name is cut before
        // that character, one byte short of the limit.
        const std::size_t next = end + decode_utf8(name.substr(end)).length;
        if (next > kShownCommandNameBytes) {
            break;
        }
        end = next;
    }
    return fmt::format("Command {}\u2026 not found", name.substr(0, end));
}

std::string command_unavailable_text(std::string_view name) {
    return fmt::format("Command {} is not available in this build", name);
}

// With key "pinned", command "set_panel_pinned" and a string in place of the flag, the text reads:
// invalid args `pinned` for command `set_panel_pinned`: invalid type: string, expected a boolean.
std::string argument_error_text(std::string_view command, std::string_view key,
                                std::string_view detail) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, detail);
}

std::string type_mismatch_detail(const nlohmann::json& found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", describe_value(found), expected);
}

// The bodies become shared and const here, so registration has to be finished before the
// dispatcher is built. Jobs on several threads can then read the slots without a lock.
Dispatcher::Dispatcher(CommandBodies bodies, platform::MainThread& main_thread, TaskPool& tasks)
    : bodies_(std::make_shared<const CommandBodies>(std::move(bodies))), main_thread_(main_thread),
      tasks_(tasks) {}

// False means that the name is unknown and the reply was left untouched, so answering is up to the
// caller. True means only that the job was queued; the outcome arrives through the reply.
bool Dispatcher::dispatch_command(CommandCall call) {
    const CommandSpec* spec = find_command(call.name);
    if (spec == nullptr) {
        return false;
    }
    // The job holds the bodies itself: a task may outlive the dispatcher that started it.
    auto job = [bodies = bodies_, spec, call = std::move(call)]() mutable {
        // An exception from decoding or from a body stops here, so it does not escape into the
        // main-thread queue or the worker, and the page still gets an answer. That answer is a
        // fixed text, and the details of the exception are not passed on.
        try {
            run_command(*bodies, *spec, call);
        } catch (...) {
            call.reply->reject_text(kCommandIncompleteText);
        }
    };
    // The row alone decides the thread. Decoding happens inside the job, so for pool commands even
    // large arguments are unpacked away from the main thread.
    if (spec->runs_on == RunsOn::MainThread) {
        main_thread_.post(std::move(job));
    } else {
        tasks_.submit(std::move(job));
    }
    return true;
}

} // namespace tessaline::shell
