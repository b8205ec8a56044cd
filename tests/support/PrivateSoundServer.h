// PrivateSoundServer.h -- a private PulseAudio test server of a test's own
// (tools/start-test-sound-server), killed and started again on the same address, and pactl
// against it. The including target defines WAVELORE_SOURCE_DIR.
#pragma once

#include <QTemporaryDir>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

/// Starts a server and points PULSE_SERVER at it for the life of the object.
class TPrivateServer
{
public:
    TPrivateServer()
    {
        const char* saved = std::getenv("PULSE_SERVER");
        saved_ = saved ? saved : "";
        Start();
        setenv("PULSE_SERVER", address_.c_str(), 1);
    }
    ~TPrivateServer()
    {
        Kill();
        setenv("PULSE_SERVER", saved_.c_str(), 1);
    }
    TPrivateServer(const TPrivateServer&) = delete;
    TPrivateServer& operator=(const TPrivateServer&) = delete;

    /// Starts the server (again); false when it does not come up on the address it had.
    bool Start()
    {
        const std::string script = std::string(WAVELORE_SOURCE_DIR) + "/tools/start-test-sound-server";
        std::string address;
        if (FILE* pipe = popen(("'" + script + "' '" + dir_.path().toStdString() + "'").c_str(), "r")) {
            char line[512];
            if (std::fgets(line, sizeof line, pipe))
                address = line;
            pclose(pipe);
        }
        while (!address.empty() && (address.back() == '\n' || address.back() == '\r'))
            address.pop_back();
        if (!address_.empty() && address != address_)
            return false;
        address_ = address;
        std::ifstream pidFile(dir_.path().toStdString() + "/pid");
        pid_ = 0;
        pidFile >> pid_;
        return pid_ > 0;
    }
    /// Kills the server at once, as a crash would.
    void Kill()
    {
        if (pid_ > 0)
            kill(static_cast<pid_t>(pid_), SIGKILL);
        pid_ = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // A killed daemon may linger as a zombie nobody reaps (a container without init),
        // and the new one would take its pid file for a running server.
        std::remove((dir_.path().toStdString() + "/pid").c_str());
        std::remove((dir_.path().toStdString() + "/native").c_str());
    }
    /// Runs pactl with `arguments` against this server; its output.
    std::string Pactl(const std::string& arguments) const
    {
        std::string output;
        if (FILE* pipe = popen(("PULSE_SERVER='" + address_ + "' pactl " + arguments + " 2>/dev/null").c_str(), "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, pipe))
                output += line;
            pclose(pipe);
        }
        return output;
    }
    bool Running() const { return pid_ > 0 && !address_.empty(); }

private:
    QTemporaryDir dir_;
    std::string address_, saved_;
    long pid_ = 0;
};

/// The first "N%" in pactl's volume line; -1 when there is none.
inline int PercentOf(const std::string& pactlVolume)
{
    const auto percent = pactlVolume.find('%');
    if (percent == std::string::npos)
        return -1;
    auto begin = percent;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(pactlVolume[begin - 1])))
        --begin;
    return std::atoi(pactlVolume.substr(begin, percent - begin).c_str());
}
