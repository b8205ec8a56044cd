// FuzzSupport.h -- what the fuzz targets share: dialogs that record instead of showing, an
// in-memory file with a path the readers can open, and a second, deliberately plain
// formulation of the text files' reading rules to check the readers against.
#pragma once

#include "common/UnitDialogs.h"

#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

/// Stops the run with a finding libFuzzer reports (and keeps the input that caused it).
#define FUZZ_CHECK(condition)                                                                    \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);   \
            std::abort();                                                                        \
        }                                                                                        \
    } while (0)

/// Records every message; the save dialog answers with SaveName.
class TFuzzDialogs : public TDialogs
{
public:
    std::vector<QString> Errors, Messages;
    QString SaveName;

    void Error(const QString& text) override { Errors.push_back(text); }
    void Message(const QString& text) override { Messages.push_back(text); }
    void SystemMessage(const QString&, const QString& text) override { Messages.push_back(text); }
    bool OpenFileName(const TFileDialogOptions&, QString&) override { return false; }
    bool SaveFileName(const TFileDialogOptions&, QString& fileName) override
    {
        fileName = SaveName;
        return !SaveName.isEmpty();
    }
    bool ChooseColor(TColor&) override { return false; }
    bool ChooseFont(QFont&) override { return false; }
    bool Print(QPrinter&) override { return false; }
    bool PrinterSetup(QPrinter&) override { return false; }
    void LineStyle(TLineStyleValues&) override {}
    void Clear()
    {
        Errors.clear();
        Messages.clear();
    }
};

/// A regular file in memory (memfd), opened by path like any file on disk.
class TMemoryFile
{
public:
    explicit TMemoryFile(const char* name) : fd_(::memfd_create(name, 0))
    {
        FUZZ_CHECK(fd_ >= 0);
        path_ = QString("/proc/self/fd/%1").arg(fd_);
    }
    ~TMemoryFile() { ::close(fd_); }
    void Set(const std::uint8_t* data, std::size_t size)
    {
        FUZZ_CHECK(::ftruncate(fd_, 0) == 0);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            FUZZ_CHECK(n > 0);
            done += static_cast<std::size_t>(n);
        }
    }
    std::string Bytes() const
    {
        std::string out;
        char buffer[65536];
        off_t at = 0;
        for (;;) {
            const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
            FUZZ_CHECK(n >= 0);
            if (n == 0)
                break;
            out.append(buffer, static_cast<std::size_t>(n));
            at += n;
        }
        return out;
    }
    const QString& Path() const { return path_; }

private:
    int fd_;
    QString path_;
};

// ----------------------------------------------------------------- the reading rules again

namespace reference {

/// The number syntax as a small state machine: sign? digits* (. digits*)? with at least one
/// digit, then (e|E sign? digits+)?; the value from strtod in the C locale; finite only.
inline bool Number(std::string_view word, double& value)
{
    enum { start, sign, integer, point, fraction, exponent, exponentSign, exponentDigits } state = start;
    bool mantissaDigit = false;
    for (char c : word) {
        const bool digit = c >= '0' && c <= '9';
        switch (state) {
        case start:
            if (c == ' ' || c == '\t')
                continue;
            [[fallthrough]];
        case sign:
            if ((c == '+' || c == '-') && state == start)
                state = sign;
            else if (digit)
                state = integer, mantissaDigit = true;
            else if (c == '.')
                state = point;
            else
                return false;
            break;
        case integer:
            if (digit)
                break;
            if (c == '.')
                state = point;
            else if (c == 'e' || c == 'E')
                state = exponent;
            else
                return false;
            break;
        case point:
        case fraction:
            if (digit)
                state = fraction, mantissaDigit = true;
            else if ((c == 'e' || c == 'E') && mantissaDigit)
                state = exponent;
            else
                return false;
            break;
        case exponent:
            if (c == '+' || c == '-')
                state = exponentSign;
            else if (digit)
                state = exponentDigits;
            else
                return false;
            break;
        case exponentSign:
        case exponentDigits:
            if (!digit)
                return false;
            state = exponentDigits;
            break;
        }
    }
    if (!mantissaDigit || state == exponent || state == exponentSign)
        return false;
    const std::string text(word);
    const double parsed = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

/// A file held whole in memory, read with the files' rule: words end at every byte up to
/// the blank, CR, LF and CR LF end lines.
struct TText
{
    std::string_view Bytes;
    std::size_t At = 0;

    static bool Separator(char c) { return static_cast<unsigned char>(c) <= ' '; }
    bool AtEnd() const { return At >= Bytes.size(); }

    /// Line (from 1) of the byte at `pos`: one more than the line ends before it.
    std::int32_t LineOf(std::size_t pos) const
    {
        std::int32_t line = 1;
        for (std::size_t i = 0; i < pos; ++i)
            if (Bytes[i] == '\r' || (Bytes[i] == '\n' && (i == 0 || Bytes[i - 1] != '\r')))
                ++line;
        return line;
    }

    /// The next word (empty at the end of the file) and where it starts.
    std::string_view Word(std::size_t& start)
    {
        while (At < Bytes.size() && Separator(Bytes[At]))
            ++At;
        start = At;
        while (At < Bytes.size() && !Separator(Bytes[At]))
            ++At;
        return Bytes.substr(start, At - start);
    }

    std::string_view Line()
    {
        const std::size_t end = std::min(Bytes.find('\r', At), Bytes.find('\n', At));
        const std::size_t stop = end == std::string_view::npos ? Bytes.size() : end;
        const std::string_view line = Bytes.substr(At, stop - At);
        At = stop;
        SkipLineEnd();
        return line;
    }

    void SkipLine() { Line(); }

    void SkipLineEnd()
    {
        if (At < Bytes.size() && Bytes[At] == '\r') {
            ++At;
            if (At < Bytes.size() && Bytes[At] == '\n')
                ++At;
        } else if (At < Bytes.size() && Bytes[At] == '\n') {
            ++At;
        }
    }
};

/// The message of a word that is not a number: at most 40 characters of it, then "…".
inline QString NotANumber(const QString& file, std::int32_t line, std::string_view word)
{
    QString shown = QString::fromLatin1(word.data(), static_cast<qsizetype>(std::min<std::size_t>(word.size(), 40)));
    if (word.size() > 40)
        shown += QChar(0x2026);
    return QString("Line %1 of %2: \"%3\" is not a number.").arg(line).arg(file, shown);
}

} // namespace reference
