#pragma once
// What a game action did. Economic actions (buying an offer, placing, withdrawing,
// upgrading, buying a building, a customer's attempt, buying a personal car) check,
// apply the change to the record, save and raise their events in one call that
// returns this; screens call the action and show the result, they never edit the
// record themselves. An action asked to `Try` checks everything and changes nothing,
// so a screen can grey out a button with the very rule the action applies.
#include <cstdint>
#include <string>
#include <utility>

enum class CommandMode {
    Try,     ///< check only: the record, the wallet and the scene are untouched
    Execute, ///< check, then apply, save and raise events
};

/// Why an action was refused (None when it succeeded).
enum class CommandError {
    None,
    NotEnoughMoney,
    LevelTooLow,
    NoFreeSlot,
    NotFound,
    AlreadyDone,
    Unavailable,
};

struct CommandResult {
    CommandError error = CommandError::None;
    /// Money that left the wallet (negative when money came in), in dollars.
    std::int64_t cost = 0;
    /// The Italian text for the player when the action was refused; may be empty.
    std::string message;

    bool Succeeded() const { return error == CommandError::None; }
    explicit operator bool() const { return Succeeded(); }

    static CommandResult Ok(std::int64_t cost = 0) { return CommandResult{CommandError::None, cost, {}}; }
    static CommandResult Fail(CommandError why, std::string text = {}) {
        return CommandResult{why, 0, std::move(text)};
    }
};
