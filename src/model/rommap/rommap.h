#pragma once
// The model of one ROM map file: everything the program knows about a pager family.
// Records are plain; lists keep file order. Sizes are tracked in ModelPool so that a
// map too big for the pager tool's budget fails the same way on every build.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

// ---------------------------------------------------------------------------------
// Codes and tables

enum ProtocolKind : uint16_t { kProtocolNone = 0, kPocsag = 1, kFlex = 2, kErmes = 3 };

// Section codes of the header table (0: no section, or a header not in the table).
enum SectionCode : int {
  kSecNone = 0,
  kSecSystem = 1,
  kSecModelName = 2,
  kSecProtocol = 3,
  kSecRomArea = 4,
  kSecRomMap = 5,
  kSecSystemFunction = 6,  // also [CALL_NO]
  kSecUserFunction = 7,
  kSecPreformMessage = 8,
  kSecAddress = 9,
  kSecPassword = 10,
  kSecExtra = 11,
  kSecFrequency = 12,
  kSecAreaFunction = 13,
  kSecCapcode = 14,
  kSecCapcodeL = 15,
  kSecAddressH = 16,
  kSecAddressD = 17,
  kSecCapcodeE = 18,
};

struct SectionHeaderRow {
  std::string_view header;  // compared with the whole cleaned line
  int code;
};
inline constexpr std::array<SectionHeaderRow, 25> kSectionHeaderTable{{
    {"[SYSTEM]", kSecSystem},
    {"[MODELNAME]", kSecModelName},
    {"[MODEL_NAME]", kSecModelName},
    {"[PROTOCOL]", kSecProtocol},
    {"[ROMAREA]", kSecRomArea},
    {"[ROM_AREA]", kSecRomArea},
    {"[ROMMAP]", kSecRomMap},
    {"[ROM_MAP]", kSecRomMap},
    {"[SYSTEMFUNCTION]", kSecSystemFunction},
    {"[SYSTEM_FUNCTION]", kSecSystemFunction},
    {"[CALL_NO]", kSecSystemFunction},
    {"[USERFUNCTION]", kSecUserFunction},
    {"[USER_FUNCTION]", kSecUserFunction},
    {"[PREFORMMESSAGE]", kSecPreformMessage},
    {"[PREFORM_MESSAGE]", kSecPreformMessage},
    {"[ADDRESS]", kSecAddress},
    {"[PASSWORD]", kSecPassword},
    {"[EXTRA]", kSecExtra},
    {"[FREQUENCY]", kSecFrequency},
    {"[AREA_FUNCTION]", kSecAreaFunction},
    {"[CAPCODE]", kSecCapcode},
    {"[CAPCODE_L]", kSecCapcodeL},
    {"[ADDRESS_H]", kSecAddressH},
    {"[ADDRESS_D]", kSecAddressD},
    {"[CAPCODE_E]", kSecCapcodeE},
}};

// ItemType codes of the type keywords.
enum ItemTypeCode : uint16_t {
  kTypeNone = 0,  // keyword without meaning in the section it stands in
  kType1Bit = 1,
  kTypeNBit = 2,
  kTypeGBit = 3,
  kType1Byte = 4,
  kTypeNByte = 5,
  kTypeAddress = 6,
  kTypeAddressMa = 7,
  kTypeGroup = 8,
  kTypeNByteNull = 10,
  kTypeAddDis = 11,
  kTypeMBitL = 12,
  kTypeMBitM = 13,
  kTypeFreqCountL = 14,
  kTypeFreqCountM = 15,
  kTypeFreqRefL = 16,
  kTypeFreqRefM = 17,
  kTypeFreqDis = 18,
  kTypeFrequency = 20,
  kType4Bit = 23,  // 4BIT and CALL_NO
  kTypeArea = 24,
  kTypeCapcode = 30,
  kTypeFrame = 31,
  kTypePhase = 32,
  kTypeType = 33,
  kTypeTone = 34,
  kTypeBBit = 40,
  kTypeBatch = 41,
  kTypeCapDis = 42,
  kTypeBsc = 43,
  kTypeGrpF = 44,
  kTypeFreqCountF = 45,
  kTypeFreqCountA = 46,
  kTypeFreqRefF = 47,
};

struct ItemTypeRow {
  std::string_view keyword;
  uint16_t code;
  uint8_t compareLength;  // characters compared; GRP_F is compared over 7 (exact token)
};
// Tried in this order, first prefix match wins (ADDRESSMA before ADDRESS, NBYTE-NULL
// before NBYTE).
inline constexpr std::array<ItemTypeRow, 34> kItemTypeTable{{
    {"1BIT", kType1Bit, 4},
    {"NBIT", kTypeNBit, 4},
    {"GBIT", kTypeGBit, 4},
    {"1BYTE", kType1Byte, 5},
    {"ADDRESSMA", kTypeAddressMa, 9},
    {"GROUP", kTypeGroup, 5},
    {"NBYTE-NULL", kTypeNByteNull, 10},
    {"ADDRESS", kTypeAddress, 7},
    {"NBYTE", kTypeNByte, 5},
    {"ADD_DIS", kTypeAddDis, 7},
    {"MBIT_L", kTypeMBitL, 6},
    {"MBIT_M", kTypeMBitM, 6},
    {"FREQ_COUNT_L", kTypeFreqCountL, 12},
    {"FREQ_COUNT_M", kTypeFreqCountM, 12},
    {"FREQ_REF_L", kTypeFreqRefL, 10},
    {"FREQ_REF_M", kTypeFreqRefM, 10},
    {"FREQUENCY", kTypeFrequency, 9},
    {"FREQ_DIS", kTypeFreqDis, 8},
    {"4BIT", kType4Bit, 4},
    {"CALL_NO", kType4Bit, 7},
    {"AREA", kTypeArea, 4},
    {"CAPCODE", kTypeCapcode, 7},
    {"FRAME", kTypeFrame, 5},
    {"PHASE", kTypePhase, 5},
    {"TYPE", kTypeType, 4},
    {"TONE", kTypeTone, 4},
    {"BBIT", kTypeBBit, 4},
    {"BATCH", kTypeBatch, 5},
    {"CAP_DIS", kTypeCapDis, 7},
    {"BSC", kTypeBsc, 3},
    {"GRP_F", kTypeGrpF, 7},
    {"FREQ_COUNT_F", kTypeFreqCountF, 12},
    {"FREQ_COUNT_A", kTypeFreqCountA, 12},
    {"FREQ_REF_F", kTypeFreqRefF, 10},
}};

// The keyword that names a type code (the first row with it: 23 gives "4BIT");
// empty for 0 and unknown codes.
std::string_view ItemTypeKeyword(uint16_t code);

// Entry flag word bits.
inline constexpr uint16_t kEntryHasChoices = 0x01;    // has DATA choices
inline constexpr uint16_t kEntryValueText = 0x02;     // value set as text (DEFAULT or typed)
inline constexpr uint16_t kEntryValueNumber = 0x04;   // value chosen or entered as a number
inline constexpr uint16_t kEntryValueEmptied = 0x08;  // value emptied (all 0xFF)
inline constexpr uint16_t kEntryFixedData = 0x02;     // flags exactly 2: fixed, neither listed nor edited
inline constexpr uint16_t kEntryAddressSet = 10;      // address/capcode entry holding an address
inline constexpr uint16_t kEntryAddressUnset = 0;

// DataChoice kinds.
inline constexpr uint16_t kChoiceFrequencyData = 0;   // [FREQUENCY] DATA line
inline constexpr uint16_t kChoiceSingle = 1;          // one value or text
inline constexpr uint16_t kChoiceRange = 2;           // "a,b" range, or character template
inline constexpr uint16_t kChoiceFrequencyRange = 3;  // [FREQUENCY] RANGE line
inline constexpr uint16_t kChoiceCharTable = 4;       // 4BIT / CALL_NO character table

// FunctionSection slots.
inline constexpr int kSlotExtra = 0;
inline constexpr int kSlotAddress = 1;  // [ADDRESS], [ADDRESS_H/_D], [CAPCODE], [CAPCODE_L/_E]
inline constexpr int kSlotFirstMenu = 2;  // slot = edit-menu number + 1
inline constexpr int kSlotLastMenu = 11;
inline constexpr int kSlotFrequency = 12;
inline constexpr int kSlotAreaFunction = 13;
inline constexpr int kSectionSlots = 14;
inline constexpr int kMaxEditMenus = 10;
// Slot kind words.
inline constexpr uint16_t kSlotKindEmpty = 0;
inline constexpr uint16_t kSlotKindPassword = 1;
inline constexpr uint16_t kSlotKindListed = 2;

// RomMapItem kinds.
inline constexpr uint16_t kItemBit = 1;
inline constexpr uint16_t kItemByte = 8;

// Limits every map keeps to.
inline constexpr int kMaxItems = 2000;
inline constexpr int kMaxModels = 38;
inline constexpr int kMaxReferences = 8;
inline constexpr int kDisplaySlots = 40;  // address-display slots
inline constexpr int kMaxAreas = 40;
inline constexpr int kMaxAreaAddresses = 40;  // over all areas together
inline constexpr int kFrequencySlots = 50;
inline constexpr int kAreaFrequencySlots = 30;  // frequency slots an area may name

// ---------------------------------------------------------------------------------
// ModelPool: only the byte accounting of the tool's one 80000-byte pool.

inline constexpr uint32_t kPoolSize = 80000;
inline constexpr uint32_t kPoolLimit = 79900;  // an allocation reaching this total fails
// Allocation sizes of the records.
inline constexpr uint32_t kPoolItemSize = 26;
inline constexpr uint32_t kPoolEntrySize = 82;
inline constexpr uint32_t kPoolChoiceSize = 14;
inline constexpr uint32_t kPoolAreaRecordSize = 210;  // 2 links, index, 40 addresses, 40-byte name
inline constexpr uint32_t PoolStringSize(size_t length) { return static_cast<uint32_t>(length) + 2; }

struct ModelPool {
  uint32_t used = 0;  // running total; keeps growing after the first failure
};
// True when the block fits; the total grows either way, so after one failure every
// later allocation fails too.
bool PoolAlloc(ModelPool& pool, uint32_t size);

// ---------------------------------------------------------------------------------
// Records

// A reference to an entry: its FunctionSection slot and its index in that slot's list.
struct EntryRef {
  int16_t slot = -1;
  int16_t index = -1;
  bool valid() const { return slot >= 0 && index >= 0; }
  friend bool operator==(const EntryRef&, const EntryRef&) = default;
};

struct ModelEntry {
  std::string name;  // at most 19 characters, as cleaned (quotes included)
  std::string code;  // model code text, read as an integer literal by start-up
};

struct LineSettings {
  uint16_t bitRate = 0;   // BIT_RATE
  uint16_t parity = 0;    // 0 none, 1 odd, 2 even
  uint16_t dataBits = 0;  // DATA_BIT
  uint16_t stopBits = 0;  // STOP_BIT
};

// An inclusive range of image addresses as written in [ROM_AREA] (not clipped).
struct AreaBounds {
  uint16_t first = 0;
  uint16_t last = 0;
  int line = 0;  // file line of its [ROM_AREA] statement, 0 when not given
};

struct RomMapItem {
  std::string name;      // at most 17 characters, unique (exact comparison)
  uint16_t kind = 0;     // kItemByte or kItemBit
  uint16_t address = 0;  // byte address in the 512-byte image
  uint16_t count = 0;    // byte items: number of bytes; bit items: 0
  uint16_t bit = 0;      // bit items: 7 most significant .. 0; byte items: 0
  int line = 0;          // file line that defined it
};

struct DataChoice {
  std::string label;  // Unquote of the text before ':'
  std::string value;  // value text by the entry's type (raw bytes for '@' byte lists)
  uint16_t kind = 0;  // kChoice*
};

struct FunctionEntry {
  std::string key;                       // text before ':' of the header line
  std::string display;                   // display text (title shown by the editors)
  uint16_t type = kTypeNone;             // ItemTypeCode
  std::vector<std::string> references;   // item names as written (an empty one: not given)
  std::array<int16_t, kMaxReferences> items{-1, -1, -1, -1, -1, -1, -1, -1};  // resolved item index per reference, -1 none
  uint16_t resolvedCount = 0;            // references resolved one after the other from the first
  std::vector<DataChoice> choices;       // choice lines in file order
  uint16_t flags = 0;                    // kEntry* bits; address entries hold 10 or 0
  // The value text (working copy of the setting). NBYTE/NBYTE-NULL/4BIT hold raw bytes,
  // zero bytes included; bytes past the string's end count as the buffer's zero tail.
  std::string value;
  uint16_t valueSize = 0;                // size of the value buffer the pool is charged (bytes incl. end)
  uint16_t valueLength = 0;              // byte count of the first item; 4BIT: digit count
  uint16_t sectionCode = 0;              // SectionCode of the section that held the header
  // File lines of the header, the DEFAULT that set the value and the END (0: none read).
  int line = 0;
  int defaultLine = 0;
  int endLine = 0;
};

// The place of an entry: its first reference, or its key when none is given.
std::string_view EntryItemName(const FunctionEntry& entry);

struct FunctionSection {
  uint16_t kind = kSlotKindEmpty;      // kSlotKind*
  std::string title;                   // edit-menu title (slots 2..11), at most 32 characters
  std::vector<FunctionEntry> entries;  // the list, in file order
};

// One address-display slot: an ADD_DIS or CAP_DIS entry and the address it shows.
struct AddressDisplaySlot {
  EntryRef display;              // the ADD_DIS / CAP_DIS entry
  EntryRef address;              // the linked ADDRESS, ADDRESSMA or CAPCODE entry
  uint16_t imageOffset = 0;      // function-area start + the display item's byte address
  uint16_t addressPosition = 0;  // 1-based position of the linked entry among the address entries
};

struct AreaRecord {
  EntryRef name;                   // name entry, or none
  int16_t frequencyIndex = -1;     // frequency slot, -1 none
  EntryRef baud;                   // baud-rate entry, or none
  std::vector<EntryRef> addresses; // at most 40 over all areas
  std::string fixedName;           // at most 39 characters
};

// One frequency slot: a FREQUENCY entry with its counters and display.
struct FrequencySlot {
  EntryRef frequency;         // the FREQUENCY entry
  EntryRef mainCounter;       // FREQ_COUNT_L / _M / _F  (N)
  EntryRef swallowCounter;    // FREQ_COUNT_A            (A)
  EntryRef referenceCounter;  // FREQ_REF_L / _M / _F    (R)
  EntryRef display;           // FREQ_DIS
  long double N = -1, A = -1, R = -1;  // counter values, -1 absent
  long double F = -1;                  // frequency in MHz, -1 absent
  int16_t selectedRange = -1;          // index among the slot's range choices, -1 none
};

// A section header as read, for the map's author: where it stands and how many lines
// of its section's grammar followed it.
struct SectionMark {
  int line = 0;
  int code = kSecNone;
  std::string header;    // as cleaned
  int contentLines = 0;  // lines read by the section's grammar (edit-menu lines not counted)
};

struct RomMap {
  // [SYSTEM]
  std::string pagingSystem;  // PAGING_SYSTEM text, at most 19 characters
  std::string fileVersion;   // FILEVERSION
  std::string fileType;      // FILE_TYPE
  uint16_t protocol = kProtocolNone;  // ProtocolKind
  bool Variant2 = false;     // POCSAG2 / FLEX2
  bool Flex3 = false;        // FLEX3

  // [MODEL_NAME]: the ModelTable
  std::vector<ModelEntry> models;  // at most 38 rows

  // [PROTOCOL]
  LineSettings line;

  // [ROM_AREA]
  AreaBounds romArea;             // ROM_AREA
  uint16_t blankFill = 1;         // third ROM_AREA number; 1 fill with 0xFF, 0 with 0x00
  AreaBounds functionArea;        // FUNCTION_AREA (last byte: checksum)
  AreaBounds userArea;            // USER_AREA
  AreaBounds systemArea;          // SYSTEM_AREA
  AreaBounds preformArea;         // PREFORM_AREA
  uint16_t functionAreaFlag = 0;  // 0 absent, 2 present
  uint16_t userAreaFlag = 0;
  uint16_t preformAreaFlag = 0;

  // [ROM_MAP]
  std::vector<RomMapItem> items;  // at most 2000, file order

  // Entry lists and edit menus
  std::array<FunctionSection, kSectionSlots> sections;
  uint16_t editMenuCount = 0;  // edit-menu lines read (titles in sections[number + 1])
  uint16_t PasswordMenu = 0;   // edit menu (1..10) holding the [PASSWORD] entries, 0 none

  // Flags set by section headers and entries
  bool LongCapcodes = false;      // [CAPCODE_L] or [CAPCODE_E] seen
  bool CapcodeE = false;          // [CAPCODE_E] seen
  bool ErmesAddressHD = false;    // ERMES map with [ADDRESS_H] or [ADDRESS_D]
  uint16_t ErmesAddressForm = 0;  // 0 STD, 1 TOKYO, 2 STD decimal, 4 TOKYO decimal
  bool DisplayCodes = false;      // an ADD_DIS or CAP_DIS entry was read

  // Model password from [PASSWORD]
  std::string ModelPassword;        // 4 characters when ModelPasswordState has bit 0x01
  uint16_t ModelPasswordState = 0;  // 0 none, 1 the map gives one; the link adds 0x1F on refusal

  // [FREQUENCY]
  bool FrequencyDisplay = false;    // a FREQ_DIS entry was read
  bool FlexCounters = false;        // a FREQ_COUNT_F, FREQ_COUNT_A or FREQ_REF_F entry was read
  uint16_t frequencyCount = 0;      // FREQUENCY entries counted
  uint16_t FrequencyRefCount = 0;   // references of the last FREQUENCY entry
  std::string frequencyReferences;  // reference text of the last FREQUENCY entry
  EntryRef FrequencyBitEntry;       // the frequency selector (1BIT/GBIT over the same references)
  std::vector<uint16_t> FrequencyDisplayState;  // per FREQ_DIS entry in list order: 0x01 field, 0x10 digits on

  // Side tables built by the checks after loading
  std::array<AddressDisplaySlot, kDisplaySlots> addressDisplay{};  // slots in address-list order
  uint16_t addressDisplayCount = 0;                                // slots in use
  std::array<uint16_t, kDisplaySlots> AddressDisplayFlag{};        // per slot: display the address
  std::vector<FrequencySlot> frequencySlots;  // rebuilt by FrequencyCheck
  std::vector<AreaRecord> AreaTable;          // [AREA_FUNCTION] areas in order
  bool AreaMode = false;                      // [AREA_FUNCTION] has entries
  uint16_t areaAddressCount = 0;              // area addresses over all areas

  ModelPool pool;  // the budget every record and string above is taken from

  // Where things stand in the file, for romtool lint (the program never reads these).
  std::vector<SectionMark> sectionMarks;  // every section header in file order
  EntryRef openAtEnd;                     // the entry still open (no END) at the end of the file
  std::vector<int> acknowledgedLines;     // lines whose comment holds "lint-ok": warnings there are intended
};

// Entry access through an EntryRef; null for an invalid or stale reference.
FunctionEntry* EntryAt(RomMap& map, EntryRef ref);
const FunctionEntry* EntryAt(const RomMap& map, EntryRef ref);

}  // namespace korv
