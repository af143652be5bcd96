#pragma once
// Every message the ROM map reader and the checks after loading show. Texts are the
// system's own, spelling included; "%d" is the line number unless noted.

namespace korv::msg {

// Reader and header sections
inline constexpr const char* kCannotOpen = "CanNot File Open:%s";  // %s: the path as the screen shows it
inline constexpr const char* kNoSection = "line:'%d' This file cannot open";
inline constexpr const char* kEditMenuOver = "Line:'%d' Rom Map[editmenu 10 Over]:Grammer Error";
inline constexpr const char* kEditMenuGrammar = "Line:'%d' Rom Map[editmenu]:Grammer Error";
inline constexpr const char* kSystemGrammar = "Line:'%d' Rom Map[system]:Grammer Error";
inline constexpr const char* kProtocolType = "Line:'%d' Rom Map[protocol]:Protocol Type Error";
inline constexpr const char* kModelNameGrammar = "Line:'%d' Rom Map[model_name]:Grammar Error";
inline constexpr const char* kModelNameOver = "Line:'%d' Rom Map[model_name]:38 Type Over";
inline constexpr const char* kProtocolGrammar = "Line:'%d' Rom Map[protocol]:Grammer Error";
inline constexpr const char* kRomAreaGrammar = "Line:'%d' Rom Map[rom_area]:Grammer Error";
inline constexpr const char* kNoRomMapSection = "No Description of ROM_MAP Section";
inline constexpr const char* kNoPagingSystem = "No Description of PAGING_SYSTEM";
inline constexpr const char* kNoRomArea = "No Description of ROM_AREA";

// [ROM_MAP]
inline constexpr const char* kRomMapGrammar = "Line:'%d' Rom Map[rom_map]:Grammer Error";
inline constexpr const char* kMemoryByte = "Line:'%d' Memory Empty (rom map byte)";
inline constexpr const char* kMemoryBit = "Line:'%d' Memory Empty (rom map bit)";
inline constexpr const char* kDoubleDefinition = "Line:'%d' Rom Map[rom_map]:Name'%s'Double Definition";
inline constexpr const char* kItemMaxOver = "Line:'%d' Rom Map[rom_map]:'%d'Max Over";  // 2nd %d: 2000
inline constexpr const char* kBitMaxOver = "Line:'%d' Rom Map[rom_map]:MAP Definition";

// Function, message, address and password sections
inline constexpr const char* kEntryEnd = "Line:'%d' Rom Map[function,message,adress]:Grammer Error (END)";
inline constexpr const char* kFirstAddressDefault = "Line:'%d' Rom Map[Address]:1st Address Default Data is Noting";
inline constexpr const char* kEntryGrammar = "Line:'%d' Rom Map[function,message,adress]:Grammar Error";
inline constexpr const char* kEntryNoColon = "Line:'%d' Rom Map[function,message,adress]:Grammar Error ";
inline constexpr const char* kEntryDefault = "Line:'%d' Rom Map[function,message,adress]:Grammar Error (DEFAULT)";
inline constexpr const char* kEntryType = "Line:'%d' Rom Map[function, message, adress]:Grammar Error";
inline constexpr const char* kTypeNotAllowed = "Line:'%d' Rom Map[adress,capcode]:Grammar Error";
inline constexpr const char* kReference1Over = "Line:'%d' Rom Map[rom_map]:Function Reference MAP 1 Over";
inline constexpr const char* kReference2Over = "Line:'%d' Rom Map[rom_map]:Function Reference MAP 2 Over";
inline constexpr const char* kReference8Over = "Line:'%d' Rom Map[rom_map]:Function Reference MAP 8 Over";
inline constexpr const char* kEntryUndefined = "Line:'%d' Rom Map[function,message,adress]:ROM Map Name'%s'UnDefinition";
inline constexpr const char* kGroupNbit = "Rom Map[group & nbit]:Grammer Error";
inline constexpr const char* kFunctionGrammar = "Line:'%d' Rom Map[function]:Grammer Error";
inline constexpr const char* kMbitSize = "Line:'%d' Rom Map[function,message,adress]:Grammar Error(SIZE))";
inline constexpr const char* k4BitSelectOne = "Line:'%d' Rom Map:4BIT Select 1 only!";
inline constexpr const char* k4Bit16Over = "Line:'%d' Rom Map[function]:4BIT 16 Over!";
inline constexpr const char* k4BitIllegal = "Line:'%d' Rom Map[function]:4BIT Illigal Data!";
inline constexpr const char* k4BitDefault = "Line:'%d' Rom Map[function]:4BIT default error!";
inline constexpr const char* kPassword = "Rom Map[password]:PASSWORD ERROR";
inline constexpr const char* kEntryMemoryLine = "Line:'%d' Memory Empty (function,message,adress)";
inline constexpr const char* kEntryMemory = "Memory Empty (function,message,adress)";

// [FREQUENCY] and [AREA_FUNCTION]; %s in the area texts is the section name below
inline constexpr const char* kAreaSectionName = "area_function";
inline constexpr const char* kFrequencyEnd = "Line:'%d' Rom Map[frequency]:Grammer Error (END)";
inline constexpr const char* kFrequencyNoDefault = "Line:'%d' Rom Map[frequency]:Default Data is Noting";
inline constexpr const char* kFrequencyGrammar = "Line:'%d' Rom Map[frequency]:Grammar Error";
inline constexpr const char* kFrequencyDefault = "Line:'%d' Rom Map[frequency]:Grammar Error (DEFAULT)";
inline constexpr const char* kFrequencyRange = "Line:'%d' Rom Map[frequency]:Grammar Error (RANGE)";
inline constexpr const char* kFrequencyNoMapName = "Line:'%d' Rom Map[frequency Not Map Name]:Grammar Error";
inline constexpr const char* kFrequencyUndefined = "Line:'%d' Rom Map[frequency]:ROM Map Name'%s'UnDefinition";
inline constexpr const char* kFrequencyMemory = "Memory Empty (frequency)";
inline constexpr const char* kAreaEnd = "Line:'%d' Rom Map[%s]:Grammar Error(END)";
inline constexpr const char* kAreaGrammar = "Line:'%d' Rom Map[%s]:Grammar Error";
inline constexpr const char* kAreaDefault = "Line:'%d' Rom Map[%s]:Grammar Error(DEFAULT)";
inline constexpr const char* kAreaMemory = "Line:'%d' Memory Empty(%s)";

// Checks after loading
inline constexpr const char* kAddressDisplay = "Rom Map[address %d disp ]:Grammer Error";  // %d: slot + 1
inline constexpr const char* kFrequencyDisplayName = "Rom Map[frequency Not Data Name]:Error";
inline constexpr const char* kAreaRecordMemory = "Name '%s' Error\xEF\xBC\x81";  // %s: the AREA key; ends in a full-width '!'
inline constexpr const char* kArea40Over = "Rom Map[AREA_FUNCTION]:40 Definitions Over!";
inline constexpr const char* kAreaDoubleFrequency = "Rom Map[AREA_FUNCTION]:Double Definition in Frequency Area!";
inline constexpr const char* kAreaDoubleBaud = "Rom Map[AREA_FUNCTION]:Double Definition in Boudrate!";

// Frequency check
inline constexpr const char* kFrequencyRangeGrammar = "Rom Map[Frequency Range]:Grammar Error";
inline constexpr const char* kFrequencyCountName = "Rom Map[frequency Not Data Name]:Error[COUNT]";
inline constexpr const char* kFrequencyReferenceName = "Rom Map[frequency Not Data Name]:Error[REFERNCE]";
inline constexpr const char* kFrequencyDisplaySlot = "Rom Map[frequency Not Data Name]:Error[FREQUENCY]";
inline constexpr const char* kFrequencyData = "Frequency Data Error!!";
inline constexpr const char* kSwallowCounter = "[FREQUENCY] Swallow Counter Data Error!!";
inline constexpr const char* kFrequencyVeska = "Frequency Data Error[Veska]!!";

}  // namespace korv::msg
