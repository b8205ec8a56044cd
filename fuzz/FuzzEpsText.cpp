// FuzzEpsText.cpp -- captions, font names and file names through the EPS writer's text
// operations. Checked: no sanitizer report; the file's lines end in CR LF only and its title
// comment is the file name on one line; Ghostscript runs the file without an error and
// `show` receives each caption (as Latin-1, cut at 255 characters) as one string, in order.
// One Ghostscript process serves the whole run (its interactive executive reads one command
// line at a time): the file is run inside save/restore with `show` redefined to print what
// it is given.
#include "FuzzSupport.h"

#include "chart/UnitEPS.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <iterator>
#include <memory>
#include <fuzzer/FuzzedDataProvider.h>
#include <cerrno>
#include <signal.h>
#include <sys/wait.h>

namespace {

const char* const checkProcedures = R"PS(
/wl_hex { { 256 add 16 3 string cvrs 1 2 getinterval print } forall } bind def
/show { (\n@@S ) print wl_hex (\n) print } bind def
/wl_check {
  /wl_file exch def
  /wl_dc countdictstack def
  /wl_sv save def
  { wl_file run } stopped { (\n@@E ) print $error /errorname get =only (\n) print } if
  clear
  countdictstack wl_dc sub dup 0 gt { { end } repeat } { pop } ifelse
  wl_sv restore
  (\n@@END\n) print flush
} bind def
)PS";

QByteArray hex(const QByteArray& bytes) { return bytes.toHex(); }

class TGhostscript
{
public:
    TGhostscript()
    {
        int in[2], out[2];
        FUZZ_CHECK(::pipe(in) == 0 && ::pipe(out) == 0);
        pid_ = ::fork();
        FUZZ_CHECK(pid_ >= 0);
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            for (int fd : {in[0], in[1], out[0], out[1]})
                if (fd > 2)
                    ::close(fd);
            ::execlp("gs", "gs", "-q", "-dNODISPLAY", "-dNOSAFER", "-dNOPROMPT", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_ = in[1];
        from_ = out[0];
        // A Ghostscript that ended must show as a failed run, not end this process.
        ::signal(SIGPIPE, SIG_IGN);
        sent_ = send(checkProcedures);
    }
    ~TGhostscript()
    {
        ::close(to_);
        ::close(from_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    /// Runs the file; the strings given to `show`, and whether an error stopped it.
    bool Run(const QString& path, std::vector<QByteArray>& shown, QByteArray& error)
    {
        shown.clear();
        error.clear();
        sent_ = send("<" + hex(QFile::encodeName(path)) + "> wl_check\n");
        bool ended = false;
        QByteArray text;
        while (!ended && sent_ && readLine(text)) {
            if (text.startsWith("@@S "))
                shown.push_back(QByteArray::fromHex(text.mid(4)));
            else if (text.startsWith("@@E "))
                error = text.mid(4);
            else if (text == "@@END")
                ended = true;
            else if (!text.isEmpty())
                std::fprintf(stderr, "Ghostscript: %s\n", text.constData());
        }
        if (!ended) {
            int status = 0;
            if (::waitpid(pid_, &status, 0) == pid_) {
                pid_ = -1; // reaped: the number may go to another process now
                std::fprintf(stderr, "Ghostscript ended: %s %d\n", WIFSIGNALED(status) ? "signal" : "exit status",
                             WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
            }
        }
        return ended;
    }

private:
    /// One line of Ghostscript's output. The pipes are used directly: libFuzzer's timer
    /// signal interrupts reads and writes, which stdio would take for the end of the output
    /// or a failed write.
    bool readLine(QByteArray& line)
    {
        for (;;) {
            const qsizetype end = pending_.indexOf('\n');
            if (end >= 0) {
                line = pending_.left(end);
                pending_.remove(0, end + 1);
                return true;
            }
            char buffer[4096];
            const ssize_t n = ::read(from_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                std::fprintf(stderr, "Ghostscript's output ended: %s\n", n < 0 ? std::strerror(errno) : "end of file");
                return false;
            }
            pending_.append(buffer, n);
        }
    }

    bool send(const QByteArray& text)
    {
        qsizetype done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(to_, text.constData() + done, static_cast<std::size_t>(text.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    pid_t pid_ = -1;
    bool sent_ = false;
    int to_ = -1;
    int from_ = -1;
    QByteArray pending_;
};

/// Any bytes as a caption: read as Latin-1 or as UTF-8 (which brings characters the writer
/// cannot keep).
QString caption(FuzzedDataProvider& in)
{
    const bool utf8 = in.ConsumeBool();
    const std::string bytes = in.ConsumeRandomLengthString(320);
    return utf8 ? QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
                : QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString fontName(FuzzedDataProvider& in)
{
    static const char* const names[] = {"Helvetica", "Times-Roman", "Courier", "Arial", "Tahoma"};
    if (in.ConsumeBool())
        return names[in.ConsumeIntegralInRange<std::size_t>(0, std::size(names) - 1)];
    const std::string bytes = in.ConsumeRandomLengthString(40);
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

TFuzzDialogs dialogs;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir((QDir("/dev/shm").exists() ? QString("/dev/shm") : QDir::tempPath()) + "/wavelore-fuzz-XXXXXX");
    static auto gs = std::make_unique<TGhostscript>();
    static int restarts = 0;
    static bool once = [] {
        SetDialogs(&dialogs);
        FUZZ_CHECK(dir.isValid());
        return true;
    }();
    (void)once;

    FuzzedDataProvider in(data, size);
    // A file name of any bytes but "/" and NUL; its title comment must stay one line.
    std::string name = in.ConsumeRandomLengthString(60);
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '/' || c == '\0'; }), name.end());
    name = "e" + name;
    const QString fileName = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    QByteArray title = fileName.toLatin1();
    for (char& c : title)
        if (static_cast<unsigned char>(c) < 0x20 || (static_cast<unsigned char>(c) >= 0x7F && static_cast<unsigned char>(c) <= 0x9F))
            c = '_';

    TEps eps;
    eps.Initialize(nullptr);
    eps.CreationDate = [] { return QString("Monday, 1 January 2024 12:00:00"); };
    dialogs.Clear();
    dialogs.SaveName = QDir(dir.path()).filePath(fileName);
    eps.BeginDocument(in.ConsumeIntegralInRange(1, 1500), in.ConsumeIntegralInRange(1, 1500));
    FUZZ_CHECK(eps.Active);
    eps.SetFont("Helvetica", false, false, 10);

    std::vector<QByteArray> captions;
    const int operations = in.ConsumeIntegralInRange(1, 6);
    for (int i = 0; i < operations; ++i) {
        const int op = in.ConsumeIntegralInRange(0, 3);
        const double x = in.ConsumeFloatingPointInRange(-2000.0, 2000.0);
        const double y = in.ConsumeFloatingPointInRange(-2000.0, 2000.0);
        if (op == 0) {
            const QString font = fontName(in);
            const bool bold = in.ConsumeBool(), italic = in.ConsumeBool();
            eps.SetFont(font, bold, italic, in.ConsumeFloatingPointInRange(0.5, 100.0));
            continue;
        }
        const QString text = caption(in);
        captions.push_back(text.toLatin1().left(255));
        if (op == 1)
            eps.TextRight(text, x, y);
        else if (op == 2)
            eps.TextCentered(text, x, y);
        else
            eps.TextVertical(text, x, y);
    }
    eps.EndDocument();
    FUZZ_CHECK(dialogs.Errors.empty());

    QFile file(dialogs.SaveName);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    FUZZ_CHECK(bytes.endsWith("\r\n"));
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast(); // after the last line end
    for (const QByteArray& line : lines) {
        FUZZ_CHECK(line.endsWith('\r') && line.count('\r') == 1);
        if (line.startsWith("%%Title: "))
            FUZZ_CHECK(line == "%%Title: " + title + "\r");
    }
    FUZZ_CHECK(std::count_if(lines.begin(), lines.end(), [](const QByteArray& l) { return l.startsWith("%%Title"); }) == 1);

    // WAVELORE_FUZZ_KEEP=<folder> keeps a copy of every file, numbered in the order run, to
    // replay a Ghostscript session.
    if (const char* keep = std::getenv("WAVELORE_FUZZ_KEEP")) {
        static int number = 0;
        QFile::copy(dialogs.SaveName, QString("%1/%2.eps").arg(keep).arg(++number, 7, 10, QChar('0')));
    }
    std::vector<QByteArray> shown;
    QByteArray error;
    if (!gs->Run(dialogs.SaveName, shown, error)) {
        // Ghostscript 10.0 sometimes crashes (SIGSEGV) after thousands of files in one
        // session, on a file it renders alone. The oracle is the file: a fresh process must
        // render it.
        gs = std::make_unique<TGhostscript>();
        std::fprintf(stderr, "Ghostscript restarted (%d so far)\n", ++restarts);
        FUZZ_CHECK(gs->Run(dialogs.SaveName, shown, error));
    }
    if (!error.isEmpty())
        std::fprintf(stderr, "Ghostscript: %s\n", error.constData());
    FUZZ_CHECK(error.isEmpty());
    FUZZ_CHECK(shown == captions);
    QFile::remove(dialogs.SaveName);
    return 0;
}
