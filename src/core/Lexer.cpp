/*
 * Turns a formula source into a token list and collects the channel numbers it names, using the
 * operator and function tables kept here. Tokenise trims the end, then repeatedly skips blanks and
 * picks a lexer by the first character: digit, "#", quote, or else an operator or function prefix.
 * Each lexer pushes its token and sets `end` to its last consumed position, where the next scan
 * starts. Positions are 1-based throughout. The first failure is reported through ReportError with
 * its position and ends tokenising with false; tokens pushed before it stay in the list.
 */
#include "core/Lexer.h"

#include "core/TextScan.h"
#include "core/Trace.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace {

constexpr std::string_view kDigits = "1234567890";
constexpr std::string_view kNumberChars = "1234567890.";
constexpr std::string_view kQuotes = "'\"";
constexpr int32_t kChannelLimit = 1000; // channels are 0..999

constexpr const char* kIncompleteChannel = "Lexer: Unclassifiable statement, Incomplete Source identifier, ";
constexpr const char* kChannelTooHigh = "Lexer: Highest allowed Channel number #999";
constexpr const char* kStringNotEnded = "Lexer: Character string started but not ended, ";
constexpr const char* kUnclassifiable = "Lexer: Unclassifiable statement, ";

std::array<TOperatorDef, kTableSlots> makeOperatorTable() {
    std::array<TOperatorDef, kTableSlots> table{};
    const TOperatorDef rows[] = {
        {kOpEqual, "==", 6, true},     {kOpAssign, "=", 4, false},    {kOpOpen, "(", 3, false},
        {kOpClose, ")", 3, false},     {kOpComma, ",", 3, false},     {kOpSemicolon, ";", 3, false},
        {kOpNotEqual, "/=", 6, true},  {kOpLessEqual, "<=", 6, true}, {kOpLess, "<", 6, true},
        {kOpGreaterEq, ">=", 6, true}, {kOpGreater, ">", 6, true},    {kOpPlus, "+", 8, true},
        {kOpMinus, "-", 8, true},      {kOpTimes, "*", 9, true},      {kOpDivide, "/", 9, true},
        {kOpPower, "^", 10, true},
    };
    // Each row lands in slot Id-1, so the table is ordered by id; slots no row fills keep Id 0,
    // which ends the searches in lexName.
    for (const TOperatorDef& row : rows)
        table[static_cast<size_t>(row.Id - 1)] = row;
    return table;
}

std::array<TFunctionDef, kTableSlots> makeFunctionTable() {
    std::array<TFunctionDef, kTableSlots> table{};
    const TFunctionDef rows[] = {
        {kFnMin, "min", true, 1, 0},
        {kFnMax, "max", true, 1, 0},
        {kFnPi, "pi", false, 0, 0},
    };
    for (const TFunctionDef& row : rows)
        table[static_cast<size_t>(row.Id - 1)] = row;
    return table;
}

const TOperatorDef kNoOperator{};
const TFunctionDef kNoFunction{};

int32_t length(std::string_view text) {
    return static_cast<int32_t>(text.size());
}

char at(std::string_view text, int32_t pos) {
    return text[static_cast<size_t>(pos - 1)];
}

std::string_view range(std::string_view text, int32_t from, int32_t to) {
    return text.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
}

// Last position of the run of characters from `set` that starts at `pos`.
int32_t runEnd(std::string_view text, std::string_view set, int32_t pos) {
    // FindFirstNotOf gives 0 when the run reaches the end of the text. Example: "12+3" with digits
    // from position 1 gives next 3, so the run ends at 2.
    const int32_t next = FindFirstNotOf(text, set, pos);
    return next == 0 ? length(text) : next - 1;
}

// Step 1 of tokenising: control characters and blanks at the end carry no meaning.
std::string_view trimTrailing(std::string_view source) {
    while (!source.empty() && static_cast<unsigned char>(source.back()) < 33)
        source.remove_suffix(1);
    return source;
}

// A number literal from `pos`; a run with a second point or a value beyond 32 bits is refused.
bool lexNumber(std::string_view source, int32_t pos, TTokenList& tokens, int32_t& end) {
    end = runEnd(source, kNumberChars, pos);
    const std::string_view run = range(source, pos, end);
    const size_t point = run.find('.');
    if (point == std::string_view::npos) {
        int32_t value = 0;
        // Whole numbers must fit int32_t: "3000000000" fails with an out-of-range error and is
        // reported like any other bad run.
        const auto [ptr, ec] = std::from_chars(run.data(), run.data() + run.size(), value);
        if (ec != std::errc{} || ptr != run.data() + run.size()) {
            ReportError(source, kUnclassifiable, pos);
            return false;
        }
        tokens.push_back(std::make_unique<TIntToken>(value));
        return true;
    }
    // Two points, as in "1.2.3", are refused before parsing.
    if (run.find('.', point + 1) != std::string_view::npos) {
        ReportError(source, kUnclassifiable, pos);
        return false;
    }
    double value = 0.0;
    const auto [ptr, ec] =
        std::from_chars(run.data(), run.data() + run.size(), value, std::chars_format::fixed);
    if (ec != std::errc{}) {
        ReportError(source, kUnclassifiable, pos);
        return false;
    }
    tokens.push_back(std::make_unique<TRealToken>(value));
    return true;
}

bool lexChannel(std::string_view source, int32_t pos, TTokenList& tokens, TIntList& channels, int32_t& end) {
    // The "#" must not be the last character and must be followed by a digit; "#" alone or "#x" is
    // an incomplete channel.
    if (pos >= length(source) || kDigits.find(at(source, pos + 1)) == std::string_view::npos) {
        ReportError(source, kIncompleteChannel, pos);
        return false;
    }
    end = runEnd(source, kDigits, pos + 1);
    // Saturates at 1000, so that any longer run is simply "too high".
    int32_t channel = 0;
    // Example: "#1234" reads 1, 12, 123, then min(1234, 1000) = 1000, which is then refused as too
    // high.
    for (char c : range(source, pos + 1, end))
        channel = std::min(channel * 10 + (c - '0'), kChannelLimit);
    if (channel >= kChannelLimit) {
        ReportError(source, kChannelTooHigh, pos);
        return false;
    }
    tokens.push_back(std::make_unique<TChannelToken>(channel));
    // Each accepted channel is added to `channels` as well as to the tokens, so the caller learns
    // which channels the formula reads.
    channels.Add(channel);
    return true;
}

// A text literal; either quote closes it, and "/" before a quote takes the quote literally.
bool lexText(std::string_view source, int32_t pos, TTokenList& tokens, int32_t& end) {
    std::string text;
    // `pos` is the opening quote, so the text starts one past it.
    int32_t segment = pos + 1;
    for (;;) {
        const int32_t quote = FindFirstOf(source, kQuotes, segment);
        if (quote == 0) {
            ReportError(source, kStringNotEnded, pos);
            return false;
        }
        // Example: 'a/'b' finds the quote after "/", copies "a" without the slash, appends the
        // quote and searches on, so the text becomes a'b.
        if (at(source, quote - 1) == '/') {
            text += CopyRange(source, segment, quote - 2);
            text += at(source, quote);
            segment = quote + 1;
            continue;
        }
        text += CopyRange(source, segment, quote - 1);
        tokens.push_back(std::make_unique<TStringToken>(std::move(text)));
        // `end` is the closing quote, so scanning resumes after it.
        end = quote;
        return true;
    }
}

// Operators and functions are plain prefixes, searched by id so that "==" wins over "=".
bool lexName(std::string_view source, int32_t pos, TTokenList& tokens, int32_t& end) {
    for (const TOperatorDef& def : OperatorTable) {
        if (def.Id == 0)
            break;
        if (MatchAt(source, def.Name, pos)) {
            tokens.push_back(std::make_unique<TOperatorToken>(def.Id));
            end = pos + length(def.Name) - 1;
            return true;
        }
    }
    for (const TFunctionDef& def : FunctionTable) {
        if (def.Id == 0)
            break;
        if (MatchAt(source, def.Name, pos)) {
            tokens.push_back(std::make_unique<TFunctionToken>(def.Id));
            end = pos + length(def.Name) - 1;
            return true;
        }
    }
    return false;
}

} // namespace

std::array<TOperatorDef, kTableSlots> OperatorTable = makeOperatorTable();
std::array<TFunctionDef, kTableSlots> FunctionTable = makeFunctionTable();

void InitOperatorTable() {
    // Rebuilds the table from its fixed rows, replacing whatever it held.
    OperatorTable = makeOperatorTable();
}

void InitFunctionTable() {
    FunctionTable = makeFunctionTable();
}

const TOperatorDef& OperatorDef(int32_t id) {
    // An id outside 1..kTableSlots gets an empty definition with Id 0 instead of an index out of
    // range.
    if (id < 1 || id > kTableSlots)
        return kNoOperator;
    return OperatorTable[static_cast<size_t>(id - 1)];
}

const TFunctionDef& FunctionDef(int32_t id) {
    if (id < 1 || id > kTableSlots)
        return kNoFunction;
    return FunctionTable[static_cast<size_t>(id - 1)];
}

bool Tokenise(std::string_view source, TTokenList& tokens, TIntList& channels) {
    // Only trailing characters below 33 are removed; leading blanks are skipped by the loop. A
    // source that is empty after trimming returns false without a report.
    source = trimTrailing(source);
    if (source.empty())
        return false;
    // Starting at 0 makes the first scan begin at position 1.
    int32_t end = 0;
    for (;;) {
        const int32_t pos = SkipBlanks(source, end + 1);
        // Only blanks remained, so everything before them was tokenised.
        if (pos > length(source))
            return true;
        const char c = at(source, pos);
        bool ok = false;
        if (kDigits.find(c) != std::string_view::npos)
            ok = lexNumber(source, pos, tokens, end);
        else if (c == '#')
            ok = lexChannel(source, pos, tokens, channels, end);
        else if (kQuotes.find(c) != std::string_view::npos)
            ok = lexText(source, pos, tokens, end);
        else if (lexName(source, pos, tokens, end))
            ok = true;
        else
            ReportError(source, kUnclassifiable, pos);
        if (!ok)
            return false;
    }
}

void ReportError(std::string_view source, std::string_view message, int32_t position) {
    // The source is split before the 1-based position, clamped to its length; a position below 1
    // puts all of it after the split. Example: "1+x" at position 3 gives "1+" and "x".
    const size_t split = position < 1 ? 0 : std::min(source.size(), static_cast<size_t>(position - 1));
    Trace(message, source.substr(0, split), source.substr(split));
}
