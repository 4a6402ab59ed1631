#pragma once

#include <functional>
#include <string>

// Text in lines no wider than MaxWidth, each line's width as Width measures
// it (in pixels of a font, for a box): broken between words and after a
// path's separators ("\" and "/") first, and inside a word only where the
// word alone is wider, so that every character of a long path shows. The
// text's own line breaks stay; a line broken between words loses the spaces
// at its end.
std::wstring Wrapped(const std::wstring& Text, int MaxWidth,
                     const std::function<int(const std::wstring&)>& Width);
