// UnitTextFile.h -- the program's text files: one reader of numbers and lines with the
// files' rules, one writer, and one form for every message about a file.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// No spectrum or wave function file comes near this size (99999 points of long numbers
/// take a few MB); anything larger is refused, so endless input cannot hold the program.
constexpr std::int64_t TextFileMaxBytes = 32 * 1024 * 1024;

/// Words quoted in messages are cut to this many characters, followed by "…".
constexpr std::size_t TextFileQuotedChars = 40;

/// `Cannot <action> file "<fileName>". <reason>.` -- the one form of a file message.
QString TextFileMessage(const char* action, const QString& fileName, const QString& reason);

/// The system's text for errno value `error`.
QString SystemErrorText(int error);

/// A word of a file as shown in a message: Latin-1, at most TextFileQuotedChars
/// characters, "…" when it was longer.
QString QuotedWord(std::string_view word);

/// Reads a text file as the program's readers do:
/// - only regular files are read, and at most TextFileMaxBytes of them;
/// - line ends are CR LF, LF or a lone CR;
/// - a number is the word after any blanks, tabs and line ends (every control character
///   separates words), read with ParseNumber; at the end of the file it is 0 without error.
/// Every failure (open, read, size, an unreadable word) is reported through Dialogs() once,
/// after which Failed() is true, AtEnd() is true and every read fails.
class TTextFileReader
{
public:
    explicit TTextFileReader(QString fileName);
    ~TTextFileReader();
    TTextFileReader(const TTextFileReader&) = delete;
    TTextFileReader& operator=(const TTextFileReader&) = delete;

    /// Opens the file; refuses directories, devices, pipes and files past the size limit.
    bool Open();

    /// The next number, crossing line ends; 0 at the end of the file. False (reported)
    /// when the word is not a number or the file cannot be read.
    bool ReadNumber(double& value);

    /// The rest of the current line without its line end, cut to `maxChars` characters
    /// (a longer line gives maxChars + 1, so it never equals a shorter text); moves to the
    /// next line. False when the file cannot be read.
    bool ReadLine(std::string& line, std::size_t maxChars);

    /// Drops the rest of the current line with its line end.
    void SkipLine();

    /// True at the end of the file or after a failure.
    bool AtEnd();
    bool Failed() const { return failed_; }

    /// Line (from 1) of the word ReadNumber read last.
    std::int32_t WordLine() const { return wordLine_; }

    /// Reports `Line <line> of <file>: <what>.` and fails the reader.
    void RefuseLine(std::int32_t line, const QString& what);

    const QString& FileName() const { return fileName_; }

private:
    int peek();
    void advance();
    bool fill();
    void fail(const char* action, const QString& reason);

    QString fileName_;
    int fd_ = -1;
    bool failed_ = false;
    bool eof_ = false;
    std::int64_t total_ = 0;
    std::int32_t line_ = 1;
    std::int32_t wordLine_ = 0;
    bool afterCr_ = false; ///< the last byte taken was a CR (so an LF now ends no new line)
    std::size_t pos_ = 0, len_ = 0;
    std::string word_;
    char buffer_[65536];
};

/// Creates or replaces a text file and writes it in pieces. A failure is reported through
/// Dialogs() with the system's reason, once; later writes do nothing and Close() says false.
/// What was written before a failure stays in the file.
class TTextFileWriter
{
public:
    explicit TTextFileWriter(QString fileName);
    ~TTextFileWriter();
    TTextFileWriter(const TTextFileWriter&) = delete;
    TTextFileWriter& operator=(const TTextFileWriter&) = delete;

    bool Open();
    bool Write(std::string_view text);
    /// Writes what is buffered and closes; false (reported) when any step failed.
    bool Close();

private:
    bool flush();
    void fail(const char* action, int error);

    QString fileName_;
    int fd_ = -1;
    bool failed_ = false;
    std::string buffer_;
};

/// Creates or replaces `fileName` with `text`; false after a reported failure.
bool WriteTextFile(const QString& fileName, std::string_view text);
