#include "rules/bounded_expression.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <limits>

namespace Rules {

namespace {

constexpr std::uint32_t kFloorSteps = 20000;
constexpr std::uint32_t kStepsPerCharacter = 10;
// The interpreter's frames (when the JIT's stack is not enough) may take this much memory.
constexpr std::uint32_t kHeapLimitKiB = 1024 * 1024;
// The JIT's stack, reserved but taken only as used: room for a group repeated over a line of a
// million characters (Qt's stops at 512 KB, and reports the rest as "no match"). A match that
// needs more goes on in the interpreter, whose frames are on the heap.
constexpr std::size_t kJitStackStart = 32 * 1024;
constexpr std::size_t kJitStackMax = 64 * 1024 * 1024;

// What a thread matches with: the context that holds the limits and the JIT's stack, and room for
// one pair of offsets, since only whether there is a match counts.
class Matching
{
public:
    Matching()
        : m_context(pcre2_match_context_create(nullptr))
        , m_data(pcre2_match_data_create(1, nullptr))
        , m_stack(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr))
    {
        if (m_stack)
            pcre2_jit_stack_assign(m_context, nullptr, m_stack);
        pcre2_set_heap_limit(m_context, kHeapLimitKiB);
    }
    ~Matching()
    {
        pcre2_jit_stack_free(m_stack);
        pcre2_match_data_free(m_data);
        pcre2_match_context_free(m_context);
    }
    Matching(const Matching &) = delete;
    Matching &operator=(const Matching &) = delete;

    int match(const pcre2_code *code, QStringView line)
    {
        const std::uint32_t limit = BoundedExpression::stepLimit(line.size());
        pcre2_set_match_limit(m_context, limit);
        pcre2_set_depth_limit(m_context, limit);
        static const char16_t kEmpty[] = u"";
        const auto subject = reinterpret_cast<PCRE2_SPTR>(line.isNull() ? kEmpty : line.utf16());
        const auto length = PCRE2_SIZE(line.size());
        const int result = pcre2_match(code, subject, length, 0, 0, m_data, m_context);
        if (result != PCRE2_ERROR_JIT_STACKLIMIT)
            return result;
        return pcre2_match(code, subject, length, 0, PCRE2_NO_JIT, m_data, m_context);
    }

private:
    pcre2_match_context *m_context;
    pcre2_match_data *m_data;
    pcre2_jit_stack *m_stack;
};

Matching &matching()
{
    thread_local Matching ofThisThread;
    return ofThisThread;
}

} // namespace

BoundedExpression::BoundedExpression(const QString &pattern, bool caseInsensitive)
{
    // The options that QRegularExpression gives PCRE2 for no pattern option or for
    // CaseInsensitiveOption, and no compile context, as Qt's.
    const std::uint32_t options = PCRE2_UTF | (caseInsensitive ? PCRE2_CASELESS : 0);
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()),
                                     PCRE2_SIZE(pattern.size()), options, &error, &offset, nullptr);
    if (!code)
        return;
    // Where PCRE2 has no JIT for the machine, the interpreter matches, under the same limit.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    m_code = std::shared_ptr<pcre2_code>(code, pcre2_code_free);
}

BoundedExpression::Outcome BoundedExpression::match(QStringView line) const
{
    if (!m_code)
        return Outcome::NoMatch;
    const int result = matching().match(m_code.get(), line);
    // 0: a match whose groups do not fit the one pair of offsets.
    if (result >= 0)
        return Outcome::Match;
    if (result == PCRE2_ERROR_NOMATCH)
        return Outcome::NoMatch;
    // Qt checks the line too, and gives no match for text that is not valid UTF-16.
    if (result >= PCRE2_ERROR_UTF16_ERR3 && result <= PCRE2_ERROR_UTF16_ERR1)
        return Outcome::NoMatch;
    // The limit of steps, of depth or of memory.
    return Outcome::GaveUp;
}

std::uint32_t BoundedExpression::stepLimit(qsizetype length)
{
    const qint64 scaled = qint64(kStepsPerCharacter) * std::max<qint64>(length, 0);
    return std::uint32_t(
        std::clamp<qint64>(scaled, kFloorSteps, std::numeric_limits<std::uint32_t>::max()));
}

} // namespace Rules
