#pragma once

#include <QStringView>

#include <boost/unordered/unordered_flat_set.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

// The hashes of the comparison's tables. Their seeds are drawn at random once per process,
// whatever QT_HASH_SEED says, so that no crafted document can make the tables slow.
namespace LineDifferences {

// Qt's string hash with the process's seed.
struct SeededHash
{
    std::size_t operator()(QStringView text) const;
};

// A text with its hash, worked out before the look-up. Equal when both are.
struct HashedText
{
    QStringView text;
    std::size_t hash;
    bool operator==(const HashedText &other) const
    {
        return hash == other.hash && text == other.text;
    }
};
// Not marked as avalanching: the table mixes the bits itself, which tail hashes need, for their
// top three bits are always clear.
struct StoredHash
{
    std::size_t operator()(const HashedText &hashed) const { return hashed.hash; }
};
using HashedTextSet = boost::unordered_flat_set<HashedText, StoredHash>;

// The tail hash of a text reads it backwards as the digits of a number in a random base, modulo
// the prime 2^61 - 1. One step per character hashes every tail of a line in one walk from its end,
// and two different texts of length n collide with a chance of at most n in 2^61, whatever they
// hold, as long as the base is unknown.
std::uint64_t tailHash(QStringView text);
// The tail hashes of the last 1, 2, ... `count` characters of the text, into hashes[1..count].
void tailHashes(QStringView text, int count, std::vector<std::uint64_t> &hashes);

} // namespace LineDifferences
