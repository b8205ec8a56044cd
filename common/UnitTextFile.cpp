// UnitTextFile.cpp -- reading and writing the program's text files through the system's
// file calls, so every failure comes with the system's own reason.
#include "common/UnitTextFile.h"

#include "common/NumberText.h"
#include "common/UnitDialogs.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Moves text between files and memory through system descriptors and private buffers, with one
// failure flag per object. In the reader, fill() loads a block, peek() looks at the next byte and
// advance() takes it while counting lines; the number and line readers are built on those two. The
// first failure shows a message and sets the flag, after which peek() gives -1 and every reading
// loop ends. The writer collects text and passes it on in large pieces. Open must come first, and
// Close is what hands over the last piece, since the destructor merely closes the descriptor.
constexpr std::size_t writeChunk = 65536;

QString sizeLimitText() { return QStringLiteral("The file is larger than %1 MiB").arg(TextFileMaxBytes / (1024 * 1024)); }

// The test for c >= 0 keeps peek()'s -1 from counting as a separator; without it the skipping loop
// in ReadNumber would never end at the end of a file.
bool isSeparator(int c) { return c >= 0 && c <= ' '; }
bool isLineEnd(int c) { return c == '\n' || c == '\r'; }

/// Opens without waiting for a partner on a pipe, then makes the descriptor blocking again.
int openNonBlocking(const QString& fileName, int flags)
{
    const QByteArray path = QFile::encodeName(fileName);
    int fd = -1;
    do {
        fd = ::open(path.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    const int current = ::fcntl(fd, F_GETFL);
    if (current < 0 || ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK) < 0) {
        // close() may overwrite errno, and the callers read errno after getting -1, so the fcntl
        // error is kept across it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

QString TextFileMessage(const char* action, const QString& fileName, const QString& reason)
{
    return QStringLiteral("Cannot %1 file \"%2\". %3.").arg(QLatin1String(action), fileName, reason);
}

QString SystemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString QuotedWord(std::string_view word)
{
    if (word.size() <= TextFileQuotedChars)
        return QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
    return QString::fromLatin1(word.data(), static_cast<qsizetype>(TextFileQuotedChars)) + QChar(0x2026);
}

// ---------------------------------------------------------------------------- reader

TTextFileReader::TTextFileReader(QString fileName) : fileName_(std::move(fileName)) {}

TTextFileReader::~TTextFileReader()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool TTextFileReader::Open()
{
    fd_ = openNonBlocking(fileName_, O_RDONLY);
    if (fd_ < 0) {
        fail("open", SystemErrorText(errno));
        return false;
    }
    struct stat info {};
    // The checks ask the open descriptor, not the name, so they describe the very file that read()
    // will use. A refused file stays open until the destructor closes it.
    if (::fstat(fd_, &info) != 0) {
        fail("open", SystemErrorText(errno));
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        fail("open", SystemErrorText(EISDIR));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        fail("open", QStringLiteral("It is not a regular file"));
        return false;
    }
    if (info.st_size > TextFileMaxBytes) {
        fail("read", sizeLimitText());
        return false;
    }
    return true;
}

void TTextFileReader::fail(const char* action, const QString& reason)
{
    if (failed_)
        return;
    failed_ = true;
    Dialogs().Error(TextFileMessage(action, fileName_, reason));
}

void TTextFileReader::RefuseLine(std::int32_t line, const QString& what)
{
    if (failed_)
        return;
    failed_ = true;
    Dialogs().Error(QStringLiteral("Line %1 of %2: %3.").arg(line).arg(fileName_, what));
}

bool TTextFileReader::fill()
{
    if (eof_ || failed_ || fd_ < 0)
        return false;
    ssize_t n = 0;
    do {
        n = ::read(fd_, buffer_, sizeof buffer_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        fail("read", SystemErrorText(errno));
        return false;
    }
    if (n == 0) {
        eof_ = true;
        return false;
    }
    // Counted over all blocks, because the size check in Open saw the file at one moment only.
    total_ += n;
    if (total_ > TextFileMaxBytes) {
        // A file that grows while it is read, or one whose size the system does not know.
        fail("read", sizeLimitText());
        return false;
    }
    pos_ = 0;
    len_ = static_cast<std::size_t>(n);
    return true;
}

int TTextFileReader::peek()
{
    // Tested before the buffer, so bytes still waiting there are not handed out after RefuseLine
    // has failed the reader.
    if (failed_)
        return -1;
    if (pos_ == len_ && !fill())
        return -1;
    // Without the unsigned cast a byte such as 0xE9 could come out negative and pass for the end
    // of the file; with it the result is 233.
    return static_cast<unsigned char>(buffer_[pos_]);
}

void TTextFileReader::advance()
{
    const int c = peek();
    if (c < 0)
        return;
    // CR, LF and CR LF each end one line.
    if (c == '\r' || (c == '\n' && !afterCr_))
        ++line_;
    afterCr_ = c == '\r';
    ++pos_;
}

bool TTextFileReader::AtEnd() { return peek() < 0; }

bool TTextFileReader::ReadNumber(double& value)
{
    while (isSeparator(peek()))
        advance();
    wordLine_ = line_;
    word_.clear();
    // The separator after the word stays unread: after "12" and a line end, ReadLine would return
    // an empty rest of that same line.
    for (int c = peek(); c >= 0 && !isSeparator(c); c = peek()) {
        word_.push_back(static_cast<char>(c));
        advance();
    }
    // A read error in the middle of a word must not let its first digits pass as a complete
    // number.
    if (failed_)
        return false;
    if (word_.empty()) {
        value = 0.0;
        return true;
    }
    // ParseNumber refuses NaN, infinities and numbers beyond the double range.
    if (ParseNumber(word_, value))
        return true;
    RefuseLine(wordLine_, QStringLiteral("\"%1\" is not a number").arg(QuotedWord(word_)));
    return false;
}

bool TTextFileReader::ReadLine(std::string& line, std::size_t maxChars)
{
    line.clear();
    for (int c = peek(); c >= 0 && !isLineEnd(c); c = peek()) {
        // With maxChars 3, "abcdef" is stored as "abcd". The remaining bytes are still taken, so a
        // very long line costs no extra memory.
        if (line.size() <= maxChars)
            line.push_back(static_cast<char>(c));
        advance();
    }
    SkipLine();
    return !failed_;
}

void TTextFileReader::SkipLine()
{
    while (peek() >= 0 && !isLineEnd(peek()))
        advance();
    if (peek() == '\r') {
        advance();
        if (peek() == '\n')
            advance();
    } else if (peek() == '\n') {
        advance();
    }
}

// ---------------------------------------------------------------------------- writer

TTextFileWriter::TTextFileWriter(QString fileName) : fileName_(std::move(fileName)) {}

TTextFileWriter::~TTextFileWriter()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void TTextFileWriter::fail(const char* action, int error)
{
    if (failed_)
        return;
    failed_ = true;
    Dialogs().Error(TextFileMessage(action, fileName_, SystemErrorText(error)));
}

bool TTextFileWriter::Open()
{
    fd_ = openNonBlocking(fileName_, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd_ < 0)
        fail("create", errno);
    return !failed_;
}

bool TTextFileWriter::Write(std::string_view text)
{
    if (failed_ || fd_ < 0)
        return false;
    buffer_.append(text);
    return buffer_.size() < writeChunk || flush();
}

bool TTextFileWriter::flush()
{
    // write() may accept fewer bytes than offered, so the loop goes on from the first byte not yet
    // taken.
    std::size_t done = 0;
    while (!failed_ && done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("write", errno);
        else if (n == 0)
            fail("write", EIO);
        else
            done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return !failed_;
}

bool TTextFileWriter::Close()
{
    if (fd_ < 0)
        return false;
    // A failed flush does not skip the close below, so the descriptor is released either way.
    flush();
    if (::close(fd_) != 0)
        fail("write", errno);
    fd_ = -1;
    return !failed_;
}

bool WriteTextFile(const QString& fileName, std::string_view text)
{
    TTextFileWriter writer(fileName);
    if (!writer.Open())
        return false;
    // The result can be ignored because the failure flag persists and Close returns false for it.
    writer.Write(text);
    return writer.Close();
}
