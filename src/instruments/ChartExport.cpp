/*
 * Turns a chart's kept history into semicolon-separated text and writes it to a file.
 * ChartDataText builds the whole text in memory: titles first, then a merge of all curves by time,
 * each curve with a cursor over its samples in range. WriteChartData writes it in one go.
 */
#include "instruments/ChartExport.h"

#include "core/Conversions.h"
#include "core/SystemError.h"
#include "core/UiText.h"
#include "instruments/ChartHistory.h"
#include "instruments/SGFileRec.h"

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

constexpr const char* kLineEnd = "\r\n";

// Closes the file on every return path of WriteChartData.
struct TCloseFile {
    void operator()(FILE* file) const { std::fclose(file); }
};

// A title cannot end its field early: the separator and line breaks become blanks.
std::string fieldText(const std::string& title) {
    std::string field = title;
    for (char& c : field)
        if (c == ';' || c == '\r' || c == '\n')
            c = ' ';
    return field;
}

} // namespace

std::string ChartDataText(const TChartHistory& history, const std::vector<std::string>& titles, double from,
                          double to) {
    const char separator = DecimalSeparator();
    const int curves = history.Curves();
    // The time column's heading is the one text of the file in the user's language.
    std::string text = std::string("sep=;") + kLineEnd + UiText(SG_TEXT("Signalo", "Zeit/s")) + ";";
    for (int i = 0; i < curves; ++i)
        text += fieldText(i < static_cast<int>(titles.size()) ? titles[static_cast<size_t>(i)] : std::string()) + ";";
    text += kLineEnd;

    // The curves side by side, merged by time: a sampled chart has one line per sample, values
    // that arrived at different times have lines of their own.
    std::vector<uint64_t> next(static_cast<size_t>(curves));
    std::vector<uint64_t> end(static_cast<size_t>(curves));
    for (int i = 0; i < curves; ++i) {
        const TCurveHistory& curve = history.Curve(i);
        // Each curve's samples from `from` to `to`, both included, as the index range [next, end).
        next[static_cast<size_t>(i)] = curve.IndexAtOrAfter(from);
        end[static_cast<size_t>(i)] = curve.IndexAfter(to);
    }
    for (;;) {
        // Infinity means no curve has a sample left, which ends the loop.
        double time = std::numeric_limits<double>::infinity();
        for (int i = 0; i < curves; ++i)
            if (next[static_cast<size_t>(i)] < end[static_cast<size_t>(i)])
                time = std::min(time, history.Curve(i).TimeAt(next[static_cast<size_t>(i)]));
        if (time == std::numeric_limits<double>::infinity())
            break;
        AppendRealText(text, time, separator);
        text += ';';
        for (int i = 0; i < curves; ++i) {
            const TCurveHistory& curve = history.Curve(i);
            uint64_t& index = next[static_cast<size_t>(i)];
            // A curve fills this row only with a sample at exactly this time, and the rest leave
            // the field empty. Example: curve A at 0 s and 1 s, curve B at 0.5 s give rows 0 (A),
            // 0.5 (B) and 1 (A); equal times within one curve give successive rows.
            if (index < end[static_cast<size_t>(i)] && curve.TimeAt(index) == time) {
                AppendRealText(text, curve.ValueAt(index), separator);
                ++index;
            }
            text += ';';
        }
        text += kLineEnd;
    }
    return text;
}

bool WriteChartData(const TChartHistory& history, const std::vector<std::string>& titles, double from, double to,
                    const std::string& fileName, std::string& error) {
    const std::string text = ChartDataText(history, titles, from, to);
    const std::unique_ptr<FILE, TCloseFile> file(std::fopen(fileName.c_str(), "wb"));
    if (!file) {
        // errno as left by the failed fopen.
        error = SystemErrorText(errno);
        return false;
    }
    // The flush makes buffered write errors show here, before the deleter closes the file.
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() || std::fflush(file.get()) != 0) {
        error = SystemErrorText(errno);
        return false;
    }
    return true;
}
