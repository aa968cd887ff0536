#pragma once

#include "platform/failure.h"

#include <QString>

#include <functional>

// Whether the machine can hold a document: a document that would need more memory than is free is
// refused with a message that names its size, before anything of the current documents is given
// up, instead of the system ending the program when memory runs out.
namespace MemoryBudget {

// A document refused for its size. It ends the command that met it as a stop does, once its
// message is shown: what the command had changed is put back.
class Refusal : public Failure
{
public:
    explicit Refusal(QString description)
        : Failure(Failure::refusal(std::move(description)))
    { }
};

// The memory the program may still take, in bytes: the least of what the system has available,
// what the program's control group may still use and what its address-space limit leaves; -1 when
// none of them is known.
qint64 availableBytes();
// Replaces how the free memory is found (tests); an empty function restores the system's.
void SetAvailableMemory(std::function<qint64()> available);

// Throws Refusal when `needed` more bytes would not fit: "<what> is too large to hold in this
// machine's memory: it needs about N MB, and M MB are free."
void ensureRoomFor(qint64 needed, const QString &what);

} // namespace MemoryBudget
