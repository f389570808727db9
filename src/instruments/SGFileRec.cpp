#include "instruments/SGFileRec.h"

#include "core/Conversions.h"
#include "instruments/Shape.h"
#include "instruments/SheetBuilder.h"
#include "project/FileLoad.h"

#include <QLabel>
#include <QLocale>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

const QColor kBoxColor(0xC0, 0xC0, 0xC0);
const QColor kFailureColor(255, 0, 0);
constexpr const char* kLineEnd = "\r\n";

std::string systemReason(int error) {
    return std::generic_category().message(error);
}

int64_t steadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A line is made in a small array and appended whole: the longest line (a ten-digit number, a
// time of twenty digits, a real in exponent form, separators and CR LF) takes less than 80.
constexpr size_t kLineCapacity = 96;
// Lines handed to the system in one write.
constexpr size_t kLinesPerWrite = 4096;

template <class T> char* writeInteger(char* p, T value) {
    return std::to_chars(p, p + 24, value).ptr;
}

// Seconds with two decimals ("0.00"), rounded to the nearest hundredth, half up.
char* writeSeconds(char* p, int64_t milliseconds, char separator) {
    const bool negative = milliseconds < 0;
    const uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(milliseconds) : static_cast<uint64_t>(milliseconds);
    const uint64_t hundredths = (magnitude + 5) / 10;
    if (negative && hundredths > 0)
        *p++ = '-';
    p = writeInteger(p, hundredths / 100);
    *p++ = separator;
    const auto fraction = static_cast<char>(hundredths % 100);
    *p++ = static_cast<char>('0' + fraction / 10);
    *p++ = static_cast<char>('0' + fraction % 10);
    return p;
}

// A real as a project file writes it (see AppendRealText); at most 32 characters.
char* writeReal(char* p, double value, char separator) {
    if (std::isnan(value))
        return std::copy_n("NaN", 3, p);
    if (std::isinf(value))
        return value > 0 ? std::copy_n("Inf", 3, p) : std::copy_n("-Inf", 4, p);
    if (value == 0.0)
        value = 0.0; // a negative zero is written "0", as everywhere else
    char* const start = p;
    char* const end = std::to_chars(p, p + 32, value, std::chars_format::general, 15).ptr;
    char* const exponent = std::find(start, end, 'e');
    std::replace(start, exponent, '.', separator);
    if (exponent == end)
        return end;
    // The exponent without "+" and without leading zeros: 1,5E20 and 1E-7.
    p = exponent;
    *p++ = 'E';
    const char* digits = exponent + 1;
    if (*digits == '-')
        *p++ = '-';
    if (*digits == '-' || *digits == '+')
        ++digits;
    while (digits + 1 < end && *digits == '0')
        ++digits;
    return std::copy(digits, static_cast<const char*>(end), p);
}

// The user's long time format without its time zone ("HH:mm:ss t" gives "HH:mm:ss").
QString withoutTimeZone(const QString& format) {
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result += c;
    }
    return result.trimmed();
}

// The user's short date format with the year in four digits ("dd.MM.yy" gives "dd.MM.yyyy").
QString withFullYear(QString format) {
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

QLabel* makeLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setAutoFillBackground(false);
    return label;
}

} // namespace

// ---- TRecordFile

TRecordFile::~TRecordFile() {
    Close();
}

bool TRecordFile::Open(const std::string& name, bool append) {
    Close();
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    do {
        FHandle = ::open(name.c_str(), flags, 0666);
    } while (FHandle < 0 && errno == EINTR);
    if (FHandle >= 0)
        return true;
    FError = systemReason(errno);
    return false;
}

bool TRecordFile::Write(std::string_view text) {
    if (FHandle < 0) {
        FError = systemReason(EBADF);
        return false;
    }
    while (!text.empty()) {
        const ssize_t written = ::write(FHandle, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            FError = systemReason(errno);
            return false;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

void TRecordFile::Close() {
    if (FHandle < 0)
        return;
    ::close(FHandle);
    FHandle = -1;
}

void AppendRealText(std::string& out, double value, char separator) {
    char buffer[kLineCapacity];
    out.append(buffer, static_cast<size_t>(writeReal(buffer, value, separator) - buffer));
}

// ---- TSGFileRec

TSGFileRec::TSGFileRec(TInstrumentHost& host)
    : TSGElement(host, kRecord), FMilliseconds(&steadyMilliseconds), FWallClock(&QDateTime::currentDateTime) {
    FName = "Rekorder";
    FShowName = true;
    FShowSource = true;
    FFrame = new TShape(this);
    FFrame->SetBrushColor(kBoxColor);
    FFrame->SetPenColor(kBoxColor);
    FFrame->SetPenWidth(1);
    FCaption = makeLabel(this);
    FFileLabel = makeLabel(this);
    FFileLabel->setText(QString::fromStdString(FFileName));
    // Values delivered before the first start are timed from the recorder's creation.
    FStartTick.store(FMilliseconds(), std::memory_order_release);
    layoutLabels();
}

TSGFileRec::~TSGFileRec() {
    if (!FFile.IsOpen())
        return;
    writeBuffered(false);
    FFile.Close();
}

void TSGFileRec::SetValue(double value) {
    TSGElement::SetValue(value);
    RecordValue(value);
}

void TSGFileRec::RecordValue(double value) {
    const int64_t time = FMilliseconds() - FStartTick.load(std::memory_order_acquire);
    std::lock_guard lock(FBufferLock);
    FFilling.push_back({time, value});
}

void TSGFileRec::UpdateDisplay() {
    writeBuffered(true);
}

void TSGFileRec::writeBuffered(bool showFailure) {
    // Between a stop and the next start the values wait for the next file.
    if (!FFile.IsOpen() && !FFailed)
        return;
    {
        std::lock_guard lock(FBufferLock);
        if (FFilling.empty())
            return;
        FFilling.swap(FDraining);
    }
    // After a failure nothing is written until the next start. The lines go out in pieces
    // small enough to stay in the cache.
    for (size_t first = 0; first < FDraining.size() && FFile.IsOpen(); first += kLinesPerWrite) {
        const size_t last = std::min(FDraining.size(), first + kLinesPerWrite);
        FLines.clear();
        appendLines(FDraining.data() + first, FDraining.data() + last);
        if (!FFile.Write(FLines))
            fail(FFile.Error(), showFailure);
    }
    FDraining.clear();
}

void TSGFileRec::appendLines(const TRecord* first, const TRecord* last) {
    const char separator = DecimalSeparator();
    const char field = FCsv ? ';' : ' ';
    for (const TRecord* record = first; record != last; ++record) {
        char line[kLineCapacity];
        char* p = line;
        ++FLineNo;
        if (FOrdinal) {
            p = writeInteger(p, FLineNo);
            *p++ = field;
        }
        if (FTimestamp) {
            p = writeSeconds(p, record->Time, separator);
            *p++ = field;
        }
        p = writeReal(p, record->Value, separator);
        if (FCsv)
            *p++ = ';';
        *p++ = '\r';
        *p++ = '\n';
        FLines.append(line, static_cast<size_t>(p - line));
    }
}

void TSGFileRec::ResetValue() {
    FFileStarted = false;
}

void TSGFileRec::StreamStart() {
    // A start without a stop between: what is open is completed first.
    if (FFile.IsOpen()) {
        writeBuffered(true);
        FFile.Close();
    }
    const std::string name = ResolveFileName();
    const int64_t now = FMilliseconds();
    FRecording = true;
    std::string head;
    const bool fresh = !FFileStarted;
    if (fresh) {
        FLineNo = 0;
        FPausedElapsed = 0;
        FStartTick.store(now, std::memory_order_release);
        if (FCsv)
            head = std::string("sep=;") + kLineEnd;
    } else {
        // Recording time continues where it stopped: the pause adds nothing.
        FStartTick.store(now - FPausedElapsed, std::memory_order_release);
    }
    head += headerLine();
    if (!FFile.Open(name, !fresh) || !FFile.Write(head)) {
        fail(FFile.Error(), true);
        return;
    }
    FFileStarted = true;
    clearFailure();
}

void TSGFileRec::StreamStop() {
    // A stop without a start (a failed connect) changes nothing.
    if (!FRecording)
        return;
    UpdateDisplay();
    FPausedElapsed = FMilliseconds() - FStartTick.load(std::memory_order_acquire);
    FRecording = false;
    FFile.Close();
}

std::string TSGFileRec::headerLine() const {
    const QLocale locale;
    const QDateTime now = FWallClock();
    const QString date = locale.toString(now.date(), withFullYear(locale.dateFormat(QLocale::ShortFormat)));
    const QString time = locale.toString(now.time(), withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
    return "--- " + date.toStdString() + " " + time.toStdString() + " ---" + kLineEnd;
}

void TSGFileRec::fail(const std::string& reason, bool show) {
    FFile.Close();
    FFailed = true;
    FFailureReason = reason;
    if (!show)
        return;
    FFileLabel->setText(QString::fromStdString(reason));
    FFileLabel->setToolTip(QString::fromStdString(ResolveFileName() + ": " + reason));
    QPalette colours = FFileLabel->palette();
    colours.setColor(QPalette::WindowText, kFailureColor);
    FFileLabel->setPalette(colours);
    // The failure is seen at once, also on the run sheet.
    TSGElement::setVisible(true);
    layoutLabels();
}

void TSGFileRec::clearFailure() {
    if (!FFailed)
        return;
    FFailed = false;
    FFailureReason.clear();
    FFileLabel->setText(QString::fromStdString(FFileName));
    FFileLabel->setToolTip(QString());
    FFileLabel->setPalette(QPalette());
    TSGElement::setVisible(FVisibleWanted);
    layoutLabels();
}

void TSGFileRec::setVisible(bool visible) {
    FVisibleWanted = visible;
    TSGElement::setVisible(visible || FFailed);
}

std::string TSGFileRec::ResolveFileName() const {
    const std::string folder = Host().ProjectFolder();
    if (FFileName.empty())
        return folder + kDefaultFileName;
    if (std::filesystem::path(FFileName).is_absolute() || !ExtractProjectPath(FFileName).empty())
        return FFileName;
    return folder + FFileName;
}

void TSGFileRec::SetClock(TMilliseconds milliseconds, TWallClock wallClock) {
    FMilliseconds = milliseconds ? std::move(milliseconds) : TMilliseconds(&steadyMilliseconds);
    FWallClock = wallClock ? std::move(wallClock) : TWallClock(&QDateTime::currentDateTime);
    FStartTick.store(FMilliseconds(), std::memory_order_release);
}

void TSGFileRec::UpdateCaption() {
    const bool name = FShowName && !FName.empty();
    const bool source = FShowSource && !FSource.empty();
    std::string caption;
    if (name)
        caption = FName;
    if (source)
        caption += "=" + FSource;
    FCaption->setText(QString::fromStdString(caption));
}

void TSGFileRec::SourceChanged() {
    UpdateCaption();
}

void TSGFileRec::SetFileName(const std::string& value) {
    FFileName = value;
    // A failure stays in sight until the next start succeeds.
    if (!FFailed)
        FFileLabel->setText(QString::fromStdString(FFileName));
    layoutLabels();
    SettingsChanged();
}

void TSGFileRec::SetOrdinal(const bool& value) {
    FOrdinal = value;
    SettingsChanged();
}

void TSGFileRec::SetTimestamp(const bool& value) {
    FTimestamp = value;
    SettingsChanged();
}

void TSGFileRec::SetCsv(const bool& value) {
    FCsv = value;
    SettingsChanged();
}

void TSGFileRec::resizeEvent(QResizeEvent* event) {
    TSGElement::resizeEvent(event);
    layoutLabels();
}

void TSGFileRec::layoutLabels() {
    FFrame->setGeometry(rect());
    const int labelWidth = width() - kLabelLeft;
    FCaption->setGeometry(kLabelLeft, 0, labelWidth, kLabelHeight);
    FFileLabel->setGeometry(kLabelLeft, kLabelHeight, labelWidth, kLabelHeight);
    // A name too long for the box shows its end, where the file's own name is.
    const bool tooLong = TextWidthOf(FFileLabel->text(), FFileLabel->font()) > labelWidth;
    FFileLabel->setAlignment((tooLong ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

namespace {

using Recorder = TSGFileRec;

const TSetting<std::string> kFile("file", &Recorder::GetFileName, &Recorder::SetFileName, kMaxPathLength);
const TSetting<bool> kOrdinal("ordinal", &Recorder::GetOrdinal, &Recorder::SetOrdinal);
const TSetting<bool> kTimestamp("timestamp", &Recorder::GetTimestamp, &Recorder::SetTimestamp);
const TSetting<bool> kCsv("csvfile", &Recorder::GetCsv, &Recorder::SetCsv);

constexpr int kHelpHeight = 200;

void buildSheet(TSheetBuilder& sheet) {
    sheet.Title(QStringLiteral("Dateirekorder"));
    sheet.Line();
    AddNameRow(sheet, ShowDenomSetting());
    AddFormulaRow(sheet);
    sheet.Line();
    AddPlacementRows(sheet);
    sheet.Line();
    sheet.FileChoice(QStringLiteral("Dateiname"), kFile);
    sheet.Line();
    sheet.Check(QStringLiteral("Nummerierung"), QStringLiteral("Aufzeichnen"), kOrdinal);
    sheet.Check(QStringLiteral("Zeitstempel"), QStringLiteral("Aufzeichnen"), kTimestamp);
    sheet.Line();
    sheet.Check(QStringLiteral("Dateiformat"), QStringLiteral("csv-kompatibel"), kCsv);
    sheet.Line();
    sheet.Help(kHelpHeight,
               QStringLiteral("Schreibt eingehende numerische Werte in Datei. Optional können die Werte "
                              "durchnummeriert werden und/oder mit einem Zeitstempel (in Sekunden) versehen "
                              "werden. Nach dem Öffnen des Projekts und nach \"Werte zurücksetzen\" wird die "
                              "Datei überschrieben. Ansonsten werden bei mehrmaligem Verbinden die Werte "
                              "jeweils angehängt.\nDie Option \"csv-kompatibel\" ermöglicht eine "
                              "Spaltentrennung beim Öffnen der Datei mit Tabellenkalkulationen."));
    sheet.Line();
}

} // namespace

const TInstrumentKind& TSGFileRec::Kind() {
    static const TInstrumentKind kind{
        Recorder::kRecord,
        {&NameSetting(), &SourceSetting(), &ShowDenomSetting(), &ShowSourceSetting(), &PositionSetting(),
         &SizeSetting(), &kFile, &kOrdinal, &kTimestamp, &kCsv},
        &buildSheet,
        [](TInstrumentHost& host) -> TSGElement* { return new TSGFileRec(host); },
    };
    return kind;
}
