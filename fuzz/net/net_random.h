// The one source of chance of a check: everything a check does, the reply
// and the host's conduct, comes from its seed, so a seed replays alone.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace netfuzz {

class Random
{
public:
    // Consecutive seeds give unrelated streams: the seed is mixed first.
    explicit Random(std::uint64_t seed) : engine(mix(seed)) {}

    std::uint64_t next() { return engine(); }
    // 0 ... n-1; 0 for n of 1 or less.
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(engine() % static_cast<std::uint64_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T>
    const T& pick(const std::vector<T>& items)
    {
        return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
    }
    // An index into `weights`, each chosen in proportion to its weight.
    int weighted(const std::vector<int>& weights)
    {
        int total = 0;
        for (const int w : weights)
            total += w;
        int roll = below(total);
        for (std::size_t i = 0; i < weights.size(); ++i) {
            if (roll < weights[i])
                return static_cast<int>(i);
            roll -= weights[i];
        }
        return 0;
    }
    std::string bytes(int count)
    {
        std::string out(static_cast<std::size_t>(count), '\0');
        for (char& c : out)
            c = static_cast<char>(below(256));
        return out;
    }

private:
    static std::uint64_t mix(std::uint64_t x)
    {
        x += 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        return x ^ (x >> 31);
    }

    std::mt19937_64 engine;
};

} // namespace netfuzz
