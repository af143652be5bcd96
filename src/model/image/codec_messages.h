/*
 * Collects the printf-style formats for what the encoding, decoding and address steps tell the
 * user. As inline constexpr arrays they can be included from several source files and still have
 * one definition. The placeholders are an agreement with the caller: number, order and type of the
 * arguments must fit the text. The POCSAG address encoder, for one, hands its texts to FailWith
 * and then stops.
 */
#pragma once
// Every text the codec and the address rules show, in one place.

namespace korv::msg {

// Decoding
inline constexpr char kUnhangerData[] = "Unhanger Data Name '%s'";
inline constexpr char kUnhangerAddress[] = "Unhanger Data Name'%s'";
inline constexpr char kMissingName[] = "Function '%s':Missing ROM Map Name'%s'";
inline constexpr char kMissingName4Bit[] = "Function '%s':MissIng ROM Map Name'%s'";
inline constexpr char kUnusualName[] = "Function '%s':Unusual ROM Map Name'%s'";
inline constexpr char kBBitUndefined[] = "Function '%s':ROM Map Name'%s'Undefinition";
inline constexpr char kBBitUnusual[] = "Function '%s':ROM Map Name'%s'Unusual Establish";
inline constexpr char kGroupMissing[] = "Group '%s':Missing ROM Map Name'%s'";
inline constexpr char kGroupUnusual[] = "Group '%s':Unusual ROM Map Name'%s'";
inline constexpr char kUnusualGrammar[] = "Unusual Grammar Function Name'%s'";
inline constexpr char k4BitRuleNotFound[] = "Error! : 4BIT Rule Not found!";

// Encoding
inline constexpr char kUnusualData[] = "Unusual Data Name'%s'";

// POCSAG addresses
inline constexpr char kAddressDefinition[] = "Address '%s' Definition ERROR.";
inline constexpr char kGroupCode[] = "Group-code ERROR.";
inline constexpr char kGroupMismatch[] = "Group Mismatch Error.";
// Takes the entry's display text first and the name of the item it refers to second.
inline constexpr char kGroupOutOfRange[] = "Group '%s':ROM Map Name'%s'Out of Range.";

// FLEX capcodes
inline constexpr char kRomMapError74[] = "ROM MAP ERROR74 !!";
inline constexpr char kRomMapError77[] = "ROM MAP ERROR77";
inline constexpr char kLongTypeNotAllowed[] = "Cann't set long type CAPCODE ! \n HIT ANY KEY";
// The %d asks for an int where the texts above take strings, so the argument must change together
// with the placeholder.
inline constexpr char kCapcodeOverflow[] = "No %d Capcode Over Flow !";
inline constexpr char kPhaseOverflow[] = " No %d Phase Over Flow !";
inline constexpr char kFrameOverflow[] = "Frame Over Flow !";

// ERMES addresses
inline constexpr char kErmesAddressOverflow[] = "No %d Address Over Flow !";
inline constexpr char kBatchMismatch[] = "Batch No. is Mismatch !!";
inline constexpr char kBatchUnusualName[] = "Address '%s':Unusual ROM Map Name'%s'";

}  // namespace korv::msg
