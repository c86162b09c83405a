#include "history/log_stream.h"

#include "support/try.h"
#include "support/unique_fd.h"

#include <zstd.h>

#include <algorithm>
#include <vector>

namespace tessaline {

namespace {

// Decompression: frames that need a larger window than 128 MiB are refused instead of
// allocating it.
constexpr int kZstdWindowLogMax = 27;

constexpr std::string_view kBudgetExhausted = "Usage scan byte limit reached";

// ---- Byte streams ---------------------------------------------------------------------------

// The log file itself, up to the size the scan saw: bytes appended later wait for the next
// scan, which sees the new size. A file that ends before that size was cut while it was read:
// what was read of it may be gone, and the read fails rather than end quietly.
class FileStream final : public ByteStream {
public:
    FileStream(int fd, std::uint64_t len) : fd_(fd), left_(len) {}

    std::expected<std::size_t, std::string> read(std::span<char> into) override {
        if (left_ == 0 || into.empty()) {
            return 0;
        }
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), left_));
        const auto got = read_retrying(fd_, into.first(want));
        if (!got) {
            return std::unexpected(std::string("read failed"));
        }
        if (*got == 0) {
            return std::unexpected(std::string("log shorter than when it was opened"));
        }
        left_ -= *got;
        return *got;
    }

private:
    int fd_;
    std::uint64_t left_;
};

// A zstd-compressed log, decompressed as it is read.
class ZstdStream final : public ByteStream {
public:
    ZstdStream(int fd, std::uint64_t len)
        : file_(fd, len), input_buffer_(ZSTD_DStreamInSize()), context_(ZSTD_createDCtx()) {}
    ~ZstdStream() override { ZSTD_freeDCtx(context_); }
    ZstdStream(const ZstdStream&) = delete;
    ZstdStream& operator=(const ZstdStream&) = delete;

    bool start() {
        return context_ != nullptr &&
               !ZSTD_isError(ZSTD_DCtx_reset(context_, ZSTD_reset_session_and_parameters)) &&
               !ZSTD_isError(ZSTD_DCtx_refDDict(context_, nullptr)) &&
               !ZSTD_isError(
                   ZSTD_DCtx_setParameter(context_, ZSTD_d_windowLogMax, kZstdWindowLogMax));
    }

    std::expected<std::size_t, std::string> read(std::span<char> into) override {
        ZSTD_outBuffer output{into.data(), into.size(), 0};
        while (output.pos == 0 && !into.empty()) {
            if (input_.pos == input_.size && !input_ended_) {
                const std::size_t got = TRY(file_.read(input_buffer_));
                input_ = ZSTD_inBuffer{input_buffer_.data(), got, 0};
                input_ended_ = got == 0;
            }
            if (input_ended_ && !frame_open_) {
                return 0;
            }
            const std::size_t pending = ZSTD_decompressStream(context_, &output, &input_);
            if (ZSTD_isError(pending)) {
                return std::unexpected(std::string(ZSTD_getErrorName(pending)));
            }
            frame_open_ = pending != 0;
            if (input_ended_ && output.pos == 0 && frame_open_) {
                // The file ended inside a frame: a cut log is an error, not a quiet end.
                return std::unexpected(std::string("zstd stream ends inside a frame"));
            }
        }
        return output.pos;
    }

private:
    FileStream file_;
    std::vector<char> input_buffer_;
    ZSTD_DCtx* context_;
    ZSTD_inBuffer input_{nullptr, 0, 0};
    bool input_ended_ = false;
    bool frame_open_ = false;
};

// Charges every byte read to the scan's budget. With nothing left, a one-byte probe tells a
// stream that has ended from one that still has data, which then fails the read.
class ChargedStream final : public ByteStream {
public:
    ChargedStream(ByteStream& inner, std::uint64_t budget) : inner_(inner), budget_(budget) {}

    std::expected<std::size_t, std::string> read(std::span<char> into) override {
        if (into.empty()) {
            return 0;
        }
        if (budget_ == 0) {
            char probe = 0;
            auto got = inner_.read(std::span<char>(&probe, 1));
            if (!got || *got == 0) {
                return got;
            }
            return std::unexpected(std::string(kBudgetExhausted));
        }
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), budget_));
        auto got = inner_.read(into.first(want));
        if (got) {
            budget_ -= *got;
            charged_ += *got;
        }
        return got;
    }

    std::uint64_t charged() const { return charged_; }

private:
    ByteStream& inner_;
    std::uint64_t budget_;
    std::uint64_t charged_ = 0;
};

bool is_zstd_log(const std::filesystem::path& path) {
    return path.native().ends_with(".jsonl.zst");
}

} // namespace

ReadExtract read_log_extract(bool codex, const std::filesystem::path& path, std::uint64_t len,
                             int fd, std::uint64_t budget, std::int64_t now_ms,
                             LogReadWorkspace& workspace) {
    FileStream file(fd, len);
    std::optional<ZstdStream> zstd;
    ByteStream* source = &file;
    if (is_zstd_log(path)) {
        zstd.emplace(fd, len);
        if (!zstd->start()) {
            auto failed = std::make_shared<LogExtract>();
            failed->partial = true;
            failed->reusable = false;
            return {std::move(failed), 0};
        }
        source = &*zstd;
    }
    ChargedStream charged(*source, budget);
    auto result = extract_usage_records(codex, charged, now_ms, workspace);
    LogExtract read{std::move(result.records), result.partial, result.reusable, {}};
    hash_extract_keys(read);
    auto extract = std::make_shared<const LogExtract>(std::move(read));
    return {std::move(extract), charged.charged()};
}

} // namespace tessaline
