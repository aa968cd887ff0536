#include "compare/line_hashes.h"

#include <QHashFunctions>
#include <QRandomGenerator>

namespace LineDifferences {

namespace {

constexpr std::uint64_t kPrime = (std::uint64_t(1) << 61) - 1;

// Drawn once per process from the system's random source: Qt's own seed is fixed when
// QT_HASH_SEED=0, and these must not be.
struct Seeds
{
    std::size_t hash;
    std::uint64_t tailBase;
};

const Seeds &seeds()
{
    static const Seeds drawn = [] {
        QRandomGenerator &random = *QRandomGenerator::system();
        // Qt picks its fastest string hash only for a non-zero seed.
        return Seeds {std::size_t(random.generate64() | 1),
                      (random.generate64() % (kPrime - 65536)) + 65536};
    }();
    return drawn;
}

// hash * factor + add, modulo the prime.
std::uint64_t multiplyAdd(std::uint64_t hash, std::uint64_t factor, std::uint64_t add)
{
    __extension__ using Wide = unsigned __int128;
    const Wide product = Wide(hash) * factor;
    // 2^61 is 1 modulo the prime, so the bits above 61 fold onto the low ones.
    std::uint64_t folded = (std::uint64_t(product) & kPrime) + std::uint64_t(product >> 61) + add;
    while (folded >= kPrime)
        folded -= kPrime;
    return folded;
}

} // namespace

std::size_t SeededHash::operator()(QStringView text) const { return qHash(text, seeds().hash); }

// The sum of the text's characters times the base to the power of their index. The characters
// after the first few go to four sums, one for every fourth, in the base to the fourth: the
// processor works on four chains of multiplications at once.
std::uint64_t tailHash(QStringView text)
{
    const std::uint64_t base = seeds().tailBase;
    const std::uint64_t square = multiplyAdd(base, base, 0);
    const std::uint64_t fourth = multiplyAdd(square, square, 0);
    const qsizetype first = text.size() % 4;
    std::uint64_t sum0 = 0, sum1 = 0, sum2 = 0, sum3 = 0;
    for (qsizetype i = text.size(); i > first; i -= 4) {
        sum3 = multiplyAdd(sum3, fourth, text[i - 1].unicode());
        sum2 = multiplyAdd(sum2, fourth, text[i - 2].unicode());
        sum1 = multiplyAdd(sum1, fourth, text[i - 3].unicode());
        sum0 = multiplyAdd(sum0, fourth, text[i - 4].unicode());
    }
    std::uint64_t hash = 0;
    for (const std::uint64_t sum : {sum3, sum2, sum1, sum0})
        hash = multiplyAdd(hash, base, sum);
    for (qsizetype i = first; i-- > 0;)
        hash = multiplyAdd(hash, base, text[i].unicode());
    return hash;
}

void tailHashes(QStringView text, int count, std::vector<std::uint64_t> &hashes)
{
    const std::uint64_t base = seeds().tailBase;
    hashes.resize(std::size_t(count) + 1);
    std::uint64_t hash = 0;
    for (int tail = 1; tail <= count; ++tail)
        hashes[std::size_t(tail)] = hash
            = multiplyAdd(hash, base, text[text.size() - tail].unicode());
}

} // namespace LineDifferences
