#pragma once
// A network service in the test's hands: reachability, the device's clock and
// the replies are fields; every request is written down by address.
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/online/NetworkService.h"

/// A reply that is done after `delayPolls` calls of isDone(); a failure when `ok` is false.
class FakeReply : public NetworkService::Reply {
  public:
    bool ok = false;
    std::map<std::string, std::string> headers; ///< names in lower case
    std::string body;
    int delayPolls = 0;

    bool isDone() const override { return polls++ >= delayPolls; }
    bool succeeded() const override { return ok; }
    std::string header(std::string_view name) const override {
        std::string lower(name);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto it = headers.find(lower);
        return it == headers.end() ? std::string() : it->second;
    }
    std::string text() const override { return ok ? body : std::string(); }

  private:
    mutable int polls = 0;
};

class FakeNetwork : public NetworkService {
  public:
    bool reachable = true;
    LocalDateTime clock{2024, 3, 1, 12, 0, 0}; ///< the device's clock
    /// Makes the reply for an address; unset: every request fails at once.
    std::function<std::shared_ptr<FakeReply>(const std::string& url)> answer;
    std::vector<std::string> requests;

    StoragePermission permission = StoragePermission::Granted;
    std::function<std::function<bool()>()> askPermission;
    /// Unset: the game's own file picker.
    std::function<std::shared_ptr<const FilePicker::Result>(const FilePicker::Options&)> picker;

    bool internetReachable() override { return reachable; }
    std::shared_ptr<Reply> get(const std::string& url, const Limits&) override {
        requests.push_back(url);
        if (answer)
            if (std::shared_ptr<FakeReply> r = answer(url)) return r;
        return std::make_shared<FakeReply>();
    }
    LocalDateTime deviceTime() override { return clock; }
    StoragePermission storagePermission() override { return permission; }
    std::function<bool()> requestStoragePermission() override {
        return askPermission ? askPermission() : std::function<bool()>([] { return true; });
    }
    std::shared_ptr<const FilePicker::Result> openFilePicker(const FilePicker::Options& options) override {
        return picker ? picker(options) : FilePicker::Show(options)->Outcome(); // the game's own picker
    }

    /// A reply carrying a "date" header after `delayPolls` polls.
    static std::shared_ptr<FakeReply> Date(const std::string& date, int delayPolls = 0) {
        auto r = std::make_shared<FakeReply>();
        r->ok = true;
        r->headers["date"] = date;
        r->delayPolls = delayPolls;
        return r;
    }
    /// A reply with this body after `delayPolls` polls.
    static std::shared_ptr<FakeReply> Page(const std::string& body, int delayPolls = 0) {
        auto r = std::make_shared<FakeReply>();
        r->ok = true;
        r->body = body;
        r->delayPolls = delayPolls;
        return r;
    }
};
