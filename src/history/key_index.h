#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tessaline {

// An open-addressing table from keys to their positions in a list the caller keeps. The
// de-duplication sets of a history scan hold up to 100,000 keys per file and per scan; one flat
// table instead of one allocation per key keeps that cheap.
class KeyIndex {
public:
    // The position of a key equal to the one given (its hash, and `equals(position)` telling
    // whether the key at a stored position is it); none after storing `position` for it.
    template <class Equals>
    std::optional<std::uint32_t> find_or_insert(std::uint64_t hash, std::uint32_t position,
                                                Equals&& equals) {
        if ((count_ + 1) * 2 > slots_.size()) {
            grow();
        }
        const std::uint32_t mark = fingerprint(hash);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = mark & mask;; at = (at + 1) & mask) {
            const std::uint64_t slot = slots_[at];
            if (slot == 0) {
                slots_[at] = (std::uint64_t{mark} << 32) | (std::uint64_t{position} + 1);
                ++count_;
                return std::nullopt;
            }
            if (static_cast<std::uint32_t>(slot >> 32) == mark) {
                const auto stored = static_cast<std::uint32_t>(slot) - 1;
                if (equals(stored)) {
                    return stored;
                }
            }
        }
    }

    // The position of an equal key, when one is stored.
    template <class Equals>
    std::optional<std::uint32_t> find(std::uint64_t hash, Equals&& equals) const {
        if (slots_.empty()) {
            return std::nullopt;
        }
        const std::uint32_t mark = fingerprint(hash);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = mark & mask;; at = (at + 1) & mask) {
            const std::uint64_t slot = slots_[at];
            if (slot == 0) {
                return std::nullopt;
            }
            if (static_cast<std::uint32_t>(slot >> 32) == mark &&
                equals(static_cast<std::uint32_t>(slot) - 1)) {
                return static_cast<std::uint32_t>(slot) - 1;
            }
        }
    }

    // Asks for the slot where a search for `hash` starts to be brought into the cache: the
    // merge of a scan looks keys up in tables of a few MiB, where one look-up rarely hits.
    void prefetch(std::uint64_t hash) const {
        if (!slots_.empty()) {
            __builtin_prefetch(&slots_[fingerprint(hash) & (slots_.size() - 1)]);
        }
    }

    std::size_t size() const { return count_; }

    void clear() {
        slots_.clear();
        count_ = 0;
    }

private:
    static std::uint32_t fingerprint(std::uint64_t hash) {
        return static_cast<std::uint32_t>(hash ^ (hash >> 32));
    }

    void grow() {
        std::vector<std::uint64_t> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, 0);
        const std::size_t mask = slots_.size() - 1;
        for (const std::uint64_t slot : old) {
            if (slot == 0) {
                continue;
            }
            std::size_t at = static_cast<std::uint32_t>(slot >> 32) & mask;
            while (slots_[at] != 0) {
                at = (at + 1) & mask;
            }
            slots_[at] = slot;
        }
    }

    std::vector<std::uint64_t> slots_;
    std::size_t count_ = 0;
};

// Mixes a 64-bit value into a well-spread hash (the finaliser of SplitMix64).
inline std::uint64_t mix_hash(std::uint64_t value) {
    value ^= value >> 30;
    value *= 0xBF58476D1CE4E5B9ULL;
    value ^= value >> 27;
    value *= 0x94D049BB133111EBULL;
    value ^= value >> 31;
    return value;
}

} // namespace tessaline
