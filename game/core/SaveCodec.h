#pragma once
// The save file's form, without the file itself: the game record as compact
// JSON, and that text as Base64 of Triple DES. The save store (DataHandler)
// does the file work on top of these.
//
// JSON: one object, the record's fields in declaration order under their own
// names; no blanks. Floats are the shortest decimal that reads back to the
// same 32-bit float, and always carry a fraction or an exponent so they read
// as floats (1.0, 0.25, 0.2, 1e+20). An unset string is written as "".
//
// Cipher: key = MD5 of the pass phrase's bytes, used as a two-key Triple DES
// key (DES-EDE, ECB, PKCS#7 padding); output is standard Base64 with "="
// padding and no line breaks. The same as
//   openssl enc -des-ede -K <md5 hex> -nosalt -a -A
#include <optional>
#include <string>
#include <string_view>

#include "game/core/GameData.h"

namespace SaveCodec {

/// The record as compact JSON text (UTF-8).
std::string ToJson(const GameData& data);
/// Reads a record from JSON. Members are matched by name; a missing member
/// keeps the constructor value, an unknown one is ignored. Anything that is not
/// a JSON object, a member of the wrong type, an integer out of 32-bit range
/// or a colour channel outside 0..255 gives nullopt. Never throws.
std::optional<GameData> FromJson(std::string_view json);

/// Encrypts UTF-8 text under the pass phrase; returns Base64 text.
std::string Encrypt(std::string_view plain, std::string_view passphrase);
/// Undoes Encrypt; blanks and line breaks in the Base64 text are skipped. Bad Base64, a length that is not
/// whole blocks, a failed padding check or a result that is not valid UTF-8 give nullopt. A wrong pass phrase
/// nearly always fails the padding check; the rare garbage that passes is not JSON, so FromJson rejects it.
std::optional<std::string> Decrypt(std::string_view base64, std::string_view passphrase);

/// Both steps: record -> JSON -> cipher text, and back (nullopt if any step fails).
std::string EncodeSave(const GameData& data, std::string_view passphrase);
std::optional<GameData> DecodeSave(std::string_view fileText, std::string_view passphrase);

/// The shortest text that reads back to the same float, with ".0" added to
/// whole numbers. Non-finite values, which JSON cannot carry, are written as 0.0.
std::string FormatFloat(float value);

} // namespace SaveCodec
