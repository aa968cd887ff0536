/*
 * Rethrows the exception in flight to describe it by type.
 */
#include "support/error_trap.h"

QString ErrorTrap::currentDescription()
{
    try {
        // Valid only inside a handler; with no current exception this terminates the program.
        throw;
    } catch (const Failure &failure) {
        return failure.description();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}
