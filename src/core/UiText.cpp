/*
 * Keeps one translator pointer in an atomic, which every UiText call reads, and fills numbered
 * placeholders in templates after translation.
 */
#include "core/UiText.h"

#include <atomic>

namespace {

std::atomic<TUiTextTranslator> gTranslator{nullptr};

} // namespace

void SetUiTextTranslator(TUiTextTranslator translator) {
    gTranslator.store(translator, std::memory_order_release);
}

bool UiTextTranslated() {
    return gTranslator.load(std::memory_order_acquire) != nullptr;
}

std::string UiText(const char* german) {
    const TUiTextTranslator translator = gTranslator.load(std::memory_order_acquire);
    return translator ? translator(german) : std::string(german);
}

std::string UiText(const char* german, std::initializer_list<std::string_view> values) {
    return FillText(UiText(german), values);
}

std::string FillText(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    text.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char ch = pattern[i];
        // Only one digit from 1 to 9 counts after %: with values {"A","B"}, "%1-%2-%3%" becomes
        // "A-B-%3%", and "%10" becomes "A0".
        if (ch == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const auto index = static_cast<size_t>(pattern[i + 1] - '1');
            if (index < values.size()) {
                text += *(values.begin() + index);
                ++i;
                continue;
            }
        }
        text += ch;
    }
    return text;
}
