#pragma once

// A range of pane text: a 0-based start and a length, in characters of Text().
struct TextRange
{
    int start = 0;
    int length = 0;
    friend bool operator==(const TextRange &, const TextRange &) = default;
};
