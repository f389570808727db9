#include "instruments/SGFileRec.h"

#include "core/Conversions.h"
#include "core/SystemError.h"
#include "instruments/Shape.h"
#include "instruments/SheetBuilder.h"
#include "instruments/Texts.h"

#include <QLabel>
#include <QLocale>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <utility>

namespace {

const QColor kBoxColor(0xC0, 0xC0, 0xC0);
const QColor kFailureColor(255, 0, 0);
constexpr const char* kLineEnd = "\r\n";
// Numbered names tried for keeping an earlier recording before giving up.
constexpr int kMaxKeptNumber = 100000;

int64_t steadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A line is made in a small array and appended whole: the longest line (a line number and a time
// of twenty digits each, a real in exponent form, separators and CR LF) takes less than 80.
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

bool TRecordFile::Open(const std::string& name) {
    Close();
    FWasEmpty = true;
    FLineBreak = {};
    // Opened for reading too, so that the last byte can be looked at; a file the user may only
    // write to is written all the same.
    for (const int access : {O_RDWR, O_WRONLY}) {
        do {
            FHandle = ::open(name.c_str(), access | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        } while (FHandle < 0 && errno == EINTR);
        if (FHandle >= 0 || errno != EACCES)
            break;
    }
    if (FHandle < 0) {
        FError = errno;
        return false;
    }
    // A write that failed half-way (a full disk, the size limit) left a line without its end:
    // what comes next must not be glued onto it.
    struct stat status {};
    if (::fstat(FHandle, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0)
        return true;
    FWasEmpty = false;
    char last = '\n';
    if (::pread(FHandle, &last, 1, status.st_size - 1) != 1)
        return true;
    if (last == '\r')
        FLineBreak = "\n";
    else if (last != '\n')
        FLineBreak = kLineEnd;
    return true;
}

bool TRecordFile::Write(std::string_view text) {
    if (FHandle < 0) {
        FError = EBADF;
        return false;
    }
    while (!text.empty()) {
        const ssize_t written = ::write(FHandle, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            FError = errno;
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

std::string NumberedName(const std::string& name, int number) {
    const size_t folderEnd = name.rfind('/');
    const size_t fileStart = folderEnd == std::string::npos ? 0 : folderEnd + 1;
    const size_t dot = name.rfind('.');
    // A dot that begins the file's name (".messung") marks a hidden file, not an extension.
    const bool hasExtension = dot != std::string::npos && dot > fileStart;
    const size_t at = hasExtension ? dot : name.size();
    return name.substr(0, at) + "-" + std::to_string(number) + name.substr(at);
}

bool RenameNoReplace(const std::string& from, const std::string& to, int& error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    error = errno;
    if (error != EINVAL && error != ENOSYS)
        return false;
    // A file system without the no-replace rename: a second link fails where the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0) {
        error = errno;
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

bool KeepEarlierRecording(const std::string& name, std::string& keptName, int& error) {
    keptName.clear();
    struct stat status {};
    // Nothing there, or nothing that can be read: opening the file says what is wrong.
    if (::stat(name.c_str(), &status) != 0)
        return true;
    // An empty file holds nothing to keep; a device or a pipe is written to as it is.
    if (!S_ISREG(status.st_mode) || status.st_size == 0)
        return true;
    for (int number = 1; number <= kMaxKeptNumber; ++number) {
        const std::string candidate = NumberedName(name, number);
        if (RenameNoReplace(name, candidate, error)) {
            keptName = candidate;
            return true;
        }
        if (error != EEXIST)
            return false;
    }
    return false;
}

// ---- TSGFileRec

TSGFileRec::TSGFileRec(TInstrumentHost& host)
    : TSGElement(host, kRecord), FMilliseconds(&steadyMilliseconds), FWallClock(&QDateTime::currentDateTime) {
    FName = TTexts::tr("Rekorder").toStdString();
    FShowName = true;
    FShowSource = true;
    FFrame = new TShape(this);
    FFrame->SetBrushColor(kBoxColor);
    FFrame->SetPenColor(kBoxColor);
    FFrame->SetPenWidth(1);
    FCaption = makeLabel(this);
    FStatusLabel = makeLabel(this);
    FStatusLabel->hide();
    FFileLabel = makeLabel(this);
    // Values delivered before the first start are timed from the recorder's creation.
    FStartTick.store(FMilliseconds(), std::memory_order_release);
    refreshFileLabel();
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
    clearStatus();
    const std::string name = ResolveFileName();
    const int64_t now = FMilliseconds();
    FRecording = true;
    // Another file than the last one (a new name, the project saved elsewhere) starts afresh too.
    const bool fresh = !FFileStarted || name != FRecordedName;
    std::string notice;
    if (fresh) {
        FLineNo = 0;
        FPausedElapsed = 0;
        FStartTick.store(now, std::memory_order_release);
        // What an earlier recording wrote is kept beside the new one; where it cannot be moved,
        // the new recording goes on at its end rather than over it.
        std::string keptName;
        int error = 0;
        if (!KeepEarlierRecording(name, keptName, error))
            notice = TTexts::tr("Vorherige Aufzeichnung nicht gesichert (%1), neue Werte angehängt")
                         .arg(QString::fromStdString(SystemErrorText(error)))
                         .toStdString();
        else if (!keptName.empty())
            notice = TTexts::tr("Vorherige Aufzeichnung gesichert als %1")
                         .arg(QString::fromStdString(std::filesystem::path(keptName).filename().string()))
                         .toStdString();
    } else {
        // Recording time continues where it stopped: the pause adds nothing.
        FStartTick.store(now - FPausedElapsed, std::memory_order_release);
    }
    if (!FFile.Open(name)) {
        fail(FFile.Error(), true);
        return;
    }
    std::string head(FFile.LineBreakNeeded());
    if (fresh && FCsv && FFile.WasEmpty())
        head += std::string("sep=;") + kLineEnd;
    head += headerLine();
    if (!FFile.Write(head)) {
        fail(FFile.Error(), true);
        return;
    }
    FFileStarted = true;
    FRecordedName = name;
    if (!notice.empty())
        showStatus(notice, notice, false);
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

void TSGFileRec::fail(int error, bool show) {
    FFile.Close();
    FFailed = true;
    FFailureReason = SystemErrorText(error);
    if (show)
        showStatus(FFailureReason, DescribeFailure(ResolveFileName(), error), true);
}

void TSGFileRec::showStatus(const std::string& text, const std::string& toolTip, bool failure) {
    FNotice = failure ? std::string() : text;
    FStatusLabel->setText(QString::fromStdString(text));
    FStatusLabel->setToolTip(QString::fromStdString(toolTip));
    QPalette colours;
    if (failure)
        colours.setColor(QPalette::WindowText, kFailureColor);
    FStatusLabel->setPalette(colours);
    FCaption->hide();
    FStatusLabel->show();
    // What the box says is seen at once, also on the run sheet.
    TSGElement::setVisible(true);
    layoutLabels();
}

void TSGFileRec::clearStatus() {
    if (!FFailed && FNotice.empty())
        return;
    FFailed = false;
    FFailureReason.clear();
    FNotice.clear();
    FStatusLabel->hide();
    FStatusLabel->clear();
    FStatusLabel->setToolTip(QString());
    FCaption->show();
    TSGElement::setVisible(FVisibleWanted);
}

void TSGFileRec::setVisible(bool visible) {
    FVisibleWanted = visible;
    TSGElement::setVisible(visible || FFailed || !FNotice.empty());
}

std::string TSGFileRec::ResolveFileName() const {
    const std::string name = FFileName.empty() ? std::string(kDefaultFileName) : FFileName;
    if (std::filesystem::path(name).is_absolute())
        return name;
    return Host().ProjectFolder() + name;
}

void TSGFileRec::ProjectFolderChanged() {
    refreshFileLabel();
}

void TSGFileRec::refreshFileLabel() {
    const QString fullName = QString::fromStdString(ResolveFileName());
    FFileLabel->setText(fullName);
    FFileLabel->setToolTip(fullName);
    layoutLabels();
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
    // Appended piece by piece: GCC 12 warns wrongly about "=" + std::string at -O2.
    if (source) {
        caption += '=';
        caption += FSource;
    }
    ShowCaption(*FCaption, QString::fromStdString(caption));
}

void TSGFileRec::SourceChanged() {
    UpdateCaption();
}

void TSGFileRec::SetFileName(const std::string& value) {
    FFileName = value;
    refreshFileLabel();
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

namespace {

// A text too long for its label shows its end: the file's own name, the reason.
void alignByFit(QLabel* label) {
    const bool tooLong = TextWidthOf(label->text(), label->font()) > label->width();
    label->setAlignment((tooLong ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

} // namespace

void TSGFileRec::layoutLabels() {
    FFrame->setGeometry(rect());
    const int labelWidth = width() - kLabelLeft;
    FCaption->setGeometry(kLabelLeft, 0, labelWidth, kLabelHeight);
    FStatusLabel->setGeometry(kLabelLeft, 0, labelWidth, kLabelHeight);
    FFileLabel->setGeometry(kLabelLeft, kLabelHeight, labelWidth, kLabelHeight);
    alignByFit(FStatusLabel);
    alignByFit(FFileLabel);
}

namespace {

using Recorder = TSGFileRec;

const TSetting<std::string> kFile("file", &Recorder::GetFileName, &Recorder::SetFileName, kMaxPathLength);
const TSetting<bool> kOrdinal("ordinal", &Recorder::GetOrdinal, &Recorder::SetOrdinal);
const TSetting<bool> kTimestamp("timestamp", &Recorder::GetTimestamp, &Recorder::SetTimestamp);
const TSetting<bool> kCsv("csvfile", &Recorder::GetCsv, &Recorder::SetCsv);

constexpr int kHelpHeight = 200;

void buildSheet(TSheetBuilder& sheet) {
    sheet.Title(TTexts::tr("Dateirekorder"));
    sheet.Line();
    AddNameRow(sheet, ShowDenomSetting());
    AddFormulaRow(sheet);
    sheet.Line();
    AddPlacementRows(sheet);
    sheet.Line();
    sheet.FileChoice(TTexts::tr("Dateiname"), kFile);
    sheet.Line();
    sheet.Check(TTexts::tr("Nummerierung"), TTexts::tr("Aufzeichnen"), kOrdinal);
    sheet.Check(TTexts::tr("Zeitstempel"), TTexts::tr("Aufzeichnen"), kTimestamp);
    sheet.Line();
    sheet.Check(TTexts::tr("Dateiformat"), TTexts::tr("csv-kompatibel"), kCsv);
    sheet.Line();
    sheet.Help(kHelpHeight,
               TTexts::tr("Schreibt eingehende numerische Werte in Datei. Optional können die Werte "
                          "durchnummeriert werden und/oder mit einem Zeitstempel (in Sekunden) versehen "
                          "werden. Nach dem Öffnen des Projekts und nach \"Werte zurücksetzen\" beginnt eine "
                          "neue Datei. Ansonsten werden bei mehrmaligem Verbinden die Werte "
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
