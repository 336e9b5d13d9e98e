// The kill test: a headless game that buys and saves every frame
// (debug.saveStress) is killed with SIGKILL at random moments, again and again
// on the same data folder. After each kill a valid save must remain, and the
// player's worth (money plus the price of the cars held) must not be below
// what the last save read before the kill held. Last, one run is stopped with
// SIGTERM: it must save and exit cleanly.
//   kill_test PROGRAM WORK_DIR KILLS SECONDS_BUDGET
#include "game/core/Config.h"
#include "game/core/SaveCodec.h"
#include "game/core/SaveStress.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string phrase;
fs::path work;

std::optional<std::string> slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The worth held by the save on disk now, or nullopt when there is no valid save.
std::optional<std::int64_t> savedWorth() {
    const auto text = slurp(work / "Saves" / "GameSave.json");
    if (!text) return std::nullopt;
    const auto record = SaveCodec::DecodeSave(*text, phrase);
    if (!record) return std::nullopt;
    return SaveStress::Worth(*record);
}

pid_t start(const std::string& program, int seed) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // no game left running should the test itself be stopped
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const std::string dir = work.string(), s = std::to_string(seed);
        ::execl(program.c_str(), program.c_str(), "--headless", "--data-dir", dir.c_str(), "--seed",
                s.c_str(), "--set", "debug.saveStress=yes", "--set", "net.reachable=no",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Waits until the running game has written a save with a worth other than `from`.
bool waitForTrading(pid_t pid, std::optional<std::int64_t> from, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (auto w = savedWorth(); w && w != from) return true;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: kill_test PROGRAM WORK_DIR KILLS SECONDS_BUDGET\n");
        return 2;
    }
    const std::string program = argv[1];
    work = argv[2];
    const int wanted = std::stoi(argv[3]);
    const double budget = std::stod(argv[4]);
    Config config;
    if (const auto problem = config.LoadFile(fs::path(AUTOSALONE_SOURCE_DIR) / "data" / "config.json");
        !problem.empty()) {
        std::fprintf(stderr, "kill_test: %s\n", problem.c_str());
        return 2;
    }
    phrase = config.getString("save.passphrase");
    fs::remove_all(work);
    fs::create_directories(work);

    std::mt19937 random(20261223);
    std::uniform_int_distribution<int> delayMs(0, 400);
    const auto deadline = Clock::now() + std::chrono::duration<double>(budget);
    int kills = 0, lost = 0;
    std::optional<std::int64_t> first;
    std::int64_t last = 0;
    while (kills < wanted && Clock::now() < deadline) {
        const std::optional<std::int64_t> before = savedWorth();
        const pid_t pid = start(program, kills);
        if (!waitForTrading(pid, before, 60)) {
            std::fprintf(stderr, "kill_test: run %d never saved a trade\n", kills + 1);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        const std::optional<std::int64_t> completed = savedWorth(); // the rename is atomic: always whole
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ++kills;
        const std::optional<std::int64_t> after = savedWorth();
        if (!first) first = completed;
        const bool ok = completed && after && *after >= *completed && *after >= last &&
                        !fs::exists(work / "SavesDamaged");
        if (!ok) {
            ++lost;
            std::fprintf(stderr, "kill_test: kill %d: worth before %lld, after %s\n", kills,
                         completed ? static_cast<long long>(*completed) : -1LL,
                         after ? std::to_string(*after).c_str() : "no valid save");
        }
        if (after) last = *after;
    }

    // A polite stop: the game saves at the end of the frame and exits with 0.
    const std::optional<std::int64_t> beforeTerm = savedWorth();
    const pid_t pid = start(program, 999);
    bool termOk = waitForTrading(pid, beforeTerm, 60);
    const std::optional<std::int64_t> beforeSignal = savedWorth();
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::optional<std::int64_t> afterTerm = savedWorth();
    termOk = termOk && WIFEXITED(status) && WEXITSTATUS(status) == 0 && afterTerm && beforeSignal &&
             *afterTerm >= *beforeSignal;

    std::printf("kill_test: %d kills, %d saves lost; worth %lld -> %lld; SIGTERM %s\n", kills, lost,
                first ? static_cast<long long>(*first) : -1LL, static_cast<long long>(last),
                termOk ? "saved and exited cleanly" : "FAILED");
    const bool traded = first && last > *first;
    if (kills < std::min(wanted, 10) || lost != 0 || !traded || !termOk) return 1;
    return 0;
}
