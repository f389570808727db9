/*
 * Decodes what a receiving port reads into channel values, either as "#...;" commands or, for the
 * other input formats, as lines through a TLineDecoder, and echoes the input to the terminal page
 * when the port is the terminal source. Feed picks the path: line decoding when FLines exists,
 * otherwise record or stream command framing. Each decode runs under the decoder lock with the
 * port as writer, and the text and its verdict go to the port's read log. The TReceivingPort
 * setters make the terminal forget the port's writes when a change alters the channels it writes.
 */
#include "ports/PortInput.h"

#include "core/NameChannels.h"
#include "core/Term.h"
#include "core/Terminal.h"
#include "core/Trace.h"
#include "ports/Port.h"

#include <algorithm>

namespace {

constexpr size_t kFrameSize = TTerminal::kMaxCommandLength;

// Bytes below 32 become blanks, so '\n' becomes ' '; the cast to unsigned keeps bytes of 128 and
// up as they are.
char blankControl(char ch) { return static_cast<unsigned char>(ch) < 32 ? ' ' : ch; }

TReadVerdict rejectedFor(TReadFault fault) {
    TReadVerdict verdict;
    verdict.Fault = fault;
    return verdict;
}

} // namespace

TPortInput::TPortInput(TReceivingPort& port, const TInputSettings& settings, TNameChannels& names,
                       TFraming framing)
    : FPort(port), FLog(port.ReadLog()), FSettings(settings), FFraming(framing) {
    // The command format builds no line decoder; FLines stays null, and Feed checks exactly that
    // to choose command framing.
    if (FSettings.Format == TInputFormat::Commands) {
        FFrame.reserve(kFrameSize);
        return;
    }
    names.SetFirstChannel(FSettings.FirstChannel);
    FLines = std::make_unique<TLineDecoder>(FSettings.Format, FSettings.Separator, FSettings.FirstChannel, names);
}

TPortInput::~TPortInput() = default;

uint64_t TPortInput::DroppedLines() const { return FLines ? FLines->Framer().Dropped() : 0; }

const void* TPortInput::writer() const {
    return WriterId(FPort);
}

bool TPortInput::terminalSource() const { return FPort.TerminalSource() && FPort.Context().Term; }

void TPortInput::Feed(std::string_view bytes, bool endOfRecord) {
    if (FLines) {
        feedLines(bytes, endOfRecord);
        return;
    }
    if (FFraming == TFraming::Record) {
        feedRecordCommand(bytes);
        return;
    }
    feedStreamCommands(bytes);
}

void TPortInput::feedStreamCommands(std::string_view bytes) {
    TTerm* term = terminalSource() ? FPort.Context().Term : nullptr;
    for (const char byte : bytes) {
        const char ch = blankControl(byte);
        if (term)
            term->AddChar(ch);
        // Bytes before a '#' are only echoed; a '#' that arrives inside a frame is kept as part of
        // the frame and does not restart it.
        if (!FInFrame) {
            if (ch == '#') {
                FFrame.assign(1, '#');
                FInFrame = true;
            }
            continue;
        }
        FFrame.push_back(ch);
        if (ch == ';') {
            FInFrame = false;
            decodeCommand(FFrame);
            continue;
        }
        // 255 characters without ";": dropped, and the search for "#" starts after them.
        if (FFrame.size() >= kFrameSize) {
            FInFrame = false;
            // The dropped frame is logged but never decoded; for example, a '#' followed by 254
            // bytes without ';' reaches 255 and is dropped.
            FLog.Record(FFrame, rejectedFor(TReadFault::CommandTooLong));
        }
    }
}

void TPortInput::feedRecordCommand(std::string_view record) {
    // Only the first 255 characters count; control characters become blanks.
    char text[kFrameSize];
    // Longer records are cut, so a ';' after the 255th character is not seen, and such a record
    // counts as having no command.
    const size_t length = std::min(record.size(), kFrameSize);
    std::transform(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length), text, blankControl);
    const std::string_view shown(text, length);
    // One command per record: from the first "#" to the first ";" after it.
    std::string_view command;
    if (const size_t hash = shown.find('#'); hash != std::string_view::npos) {
        if (const size_t end = shown.find(';', hash + 1); end != std::string_view::npos)
            command = shown.substr(hash, end - hash + 1);
    }
    TTerm* term = terminalSource() ? FPort.Context().Term : nullptr;
    if (term) {
        term->AddChars(shown);
        term->AddChar('\\'); // end mark of the record
    }
    bool processed = false;
    // A record without a command is logged as NoCommand; a command that arrives with no terminal
    // keeps the verdict with no fault.
    TReadVerdict verdict = rejectedFor(command.empty() ? TReadFault::NoCommand : TReadFault::None);
    if (!command.empty() && FPort.Context().Terminal) {
        TDecoderLock lock(*FPort.Context().Terminal, this, writer());
        verdict = FPort.Context().Terminal->Decoder(command, processed);
    }
    // The record is what arrived, with the verdict on its one command.
    FLog.Record(shown, verdict);
    // Without a command, the whole shown record is quoted as unprocessed.
    if (term)
        term->AddQuotedCommand(command.empty() ? shown : command, processed);
}

void TPortInput::decodeCommand(std::string_view command) {
    bool processed = false;
    TReadVerdict verdict;
    if (TTerminal* terminal = FPort.Context().Terminal) {
        // Without a terminal, the command is logged with a default verdict and processed stays
        // false.
        TDecoderLock lock(*terminal, this, writer());
        verdict = terminal->Decoder(command, processed);
    }
    FLog.Record(command, verdict);
    if (terminalSource())
        FPort.Context().Term->AddQuotedCommand(command, processed);
}

void TPortInput::feedLines(std::string_view bytes, bool endOfRecord) {
    TTerm* term = terminalSource() ? FPort.Context().Term : nullptr;
    if (term) {
        // The page shows what came, control characters (line ends too) as blanks, as for commands.
        for (const char byte : bytes)
            term->AddChar(blankControl(byte));
        if (endOfRecord)
            term->AddChar('\\');
    }
    TTerminal* terminal = FPort.Context().Terminal;
    const uint64_t droppedBefore = FLines->Framer().Dropped();
    // The decoder lock is held per line, not per read, so formulas and the window wait for no
    // more than one line.
    auto decode = [this, term, terminal](std::string_view line) {
        int32_t stored = 0;
        if (terminal) {
            {
                // The inner scope releases the lock before the read log is written.
                TDecoderLock lock(*terminal, this, writer());
                stored = FLines->DecodeLine(line, *terminal);
            }
            FLog.Record(line, FLines->Verdict());
        }
        // The page gets at most the first kFrameSize bytes of a line, marked processed when the
        // line stored at least one value.
        if (term)
            term->AddQuotedCommand(line.substr(0, kFrameSize), stored > 0);
    };
    auto dropped = [this](std::string_view start) {
        FLog.Record(start, rejectedFor(TReadFault::LineTooLong));
    };
    FLines->Framer().Feed(bytes, decode, dropped);
    // The end of a record flushes a last line that has no line end.
    if (endOfRecord)
        FLines->Framer().EndRecord(decode, dropped);
    // The trace reports only the lines this call dropped: with 5 dropped before and 7 after, it
    // says "2 line(s)" and "7 since connect".
    if (const uint64_t dropped = FLines->Framer().Dropped(); dropped != droppedBefore)
        Trace("Port input: " + std::to_string(dropped - droppedBefore) + " line(s) over " +
              std::to_string(TLineFramer::kMaxLine) + " bytes dropped, " + std::to_string(dropped) +
              " since connect");
}

TReceivingPort::~TReceivingPort() {
    // The terminal forgets this port as a writer, so its writer records name no port that is gone.
    forgetWrites();
}

void TReceivingPort::forgetWrites() {
    if (FContext.Terminal)
        FContext.Terminal->ForgetWriter(WriterId(*this));
}

void TReceivingPort::SetInputFormat(const int32_t& value) {
    // A format that is out of range or unchanged is ignored and forgets nothing.
    if (value < 0 || value >= kInputFormatCount || value == static_cast<int32_t>(Input.Format))
        return;
    Input.Format = static_cast<TInputFormat>(value);
    forgetWrites();
}

void TReceivingPort::SetNames(const std::string& value) {
    const std::string before = Names.ToText();
    // Writes are forgotten only when the text parses and its ToText form differs; the same names
    // written another way change nothing.
    if (Names.FromText(value) && Names.ToText() != before)
        forgetWrites();
}

void TReceivingPort::SetSeparator(const int32_t& value) {
    if (value >= 0 && value < kFieldSeparatorCount)
        Input.Separator = static_cast<TFieldSeparator>(value);
}

void TReceivingPort::SetFirstChannel(const int32_t& value) {
    // The value is clamped into 1..kLastChannel, so 0 becomes 1; nothing happens only when both
    // the input and the names already start there.
    const int32_t first = std::clamp(value, 1, TNameChannels::kLastChannel);
    if (first == Input.FirstChannel && first == Names.FirstChannel())
        return;
    Input.FirstChannel = first;
    Names.MoveFirstChannel(first);
    forgetWrites();
}
