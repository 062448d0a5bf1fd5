#include "script/engine_labels.h"

#include <algorithm>
#include <iterator>

namespace ms {

namespace {

// Labels an NPC serves without a segment: trade, storage, upgrades, castle and guild services.
constexpr std::string_view kHandled[] = {
    "@EXIT",
    "@BACK",
    "@BUY",
    "@SELL",
    "@REPAIR",
    "@S_REPAIR",
    "@MAKEDRUG",
    "@PRICES",
    "@STORAGE",
    "@GETBACK",
    "@BIGSTORAGE",
    "@BIGGETBACK",
    "@GETPREVIOUSPAGE",
    "@GETNEXTPAGE",
    "@UPGRADENOW",
    "@GETBACKUPGNOW",
    "@@SENDMSG",
    "@@GETMASTER",
    "@@GETMARRY",
    "@@USEITEMNAME",
    "@@BUILDGUILDNOW",
    "@@GUILDWAR",
    "@@DONATE",
    "@REQUESTCASTLEWARNOW",
    "@@CASTLENAME",
    "@@WITHDRAWAL",
    "@@RECEIPTS",
    "@OPENMAINDOOR",
    "@CLOSEMAINDOOR",
    "@REPAIRDOORNOW",
    "@REPAIRWALLNOW1",
    "@REPAIRWALLNOW2",
    "@REPAIRWALLNOW3",
    "@HIREARCHERNOW",
    "@HIREGUARDNOW",
    "@HIREGUARDOK",
    "@@OFFLINEMSG",
    "@@RMST",
    "@STARTDEALGOLD",
    "@@DEALGOLD",
    "@DEALYBME",
    "@YBDEAL",
    "@@LYCREATEHERO",
    "@@BUHERO",
    "@PLAYMAKEWINE",
    "@PLAYDRINK",
    "@FAIL_S_REPAIR",
};

// Event labels the engine enters by name.
constexpr std::string_view kEvents[] = {
    "@MAIN",
    "@LOGIN",
    "@STARTUP",
    "@PLAYOFFLINE",
    "@PLAYRECONNECTION",
    "@PLAYDIE",
    "@KILLPLAY",
    "@PLAYLEVELUP",
    "@KILLMONSTER",
    "@KILLMON",
    "@RESUME",
    "@MEMBER",
    "@PLAYREVIVE",
    "@REVIVAL",
    "@TAKEONITEM",
    "@TAKEOFFITEM",
    "@TAKEONEX",
    "@TAKEOFFEX",
    "@PICKUPITEMEX",
    "@DROPITEM",
    "@M2DROPITEM",
    "@ENTERMAP",
    "@CREATEGUILD",
    "@JOINGUILD",
    "@CREATEECTYPE_IN",
    "@CREATEECTYPE_OK",
    "@CREATEECTYPE_FAIL",
    "@CLEARMISSION",
    "@GETLARGESSGOLD_OK",
    "@GETLARGESSGOLD_FAIL",
    "@GETLARGESSGOLD_ERROR",
    "@MASTERISPRENTICE",
    "@MASTERISFULL",
    "@GROUPCREATE",
    "@STARTGROUP",
    "@JOINGROUP",
    "@SPEEDCLOSE",
    "@MOVEABILITY_OK",
    "@MOVEABILITY_FAIL",
    "@ASSEMBLE",
    "@ASSEMBLEALL",
    "@ASSEMBLEWEAPON",
    "@ASSEMBLEDRESS",
    "@ASSEMBLEHELMET",
    "@ASSEMBLENECKLACE",
    "@ASSEMBLERING",
    "@ASSEMBLEARMRING",
    "@ASSEMBLEBELT",
    "@ASSEMBLEBOOT",
    "@ASSEMBLEFAIL",
    "@MARRYERROR",
    "@MASTERERROR",
    "@MARRYCHECKDIR",
    "@HUMANTYPEERR",
    "@STARTMARRY",
    "@MARRYSEXERR",
    "@MARRYDIRERR",
    "@WATEMARRY",
    "@REVMARRY",
    "@ENDMARRY",
    "@ENDMARRYFAIL",
    "@MASTERCHECKDIR",
    "@STARTGETMASTER",
    "@MASTERDIRERR",
    "@WATEMASTER",
    "@REVMASTER",
    "@ENDMASTER",
    "@STARTMASTER",
    "@ENDMASTERFAIL",
    "@EXEMARRYFAIL",
    "@UNMARRYCHECKDIR",
    "@UNMARRYTYPEERR",
    "@STARTUNMARRY",
    "@UNMARRYEND",
    "@WATEUNMARRY",
    "@EXEMASTERFAIL",
    "@UNMASTERCHECKDIR",
    "@UNMASTERTYPEERR",
    "@UNISMASTER",
    "@UNMASTERERROR",
    "@STARTUNMASTER",
    "@WATEUNMASTER",
    "@UNMASTEREND",
    "@REVUNMASTER",
    "@CREATEHEROOK",
    "@CREATEHEROFAIL",
    "@CREATEINGHERO",
    "@DELETEHEROOK",
    // Entered by the hero, duel, box and deal code of mir2-heroes (GotoLable with a fixed name).
    "@AISTART",
    "@AISTOP",
    "@ATTACK",
    "@CHANGEITEMS",
    "@CREATEHEROFAILEX",
    "@DEFEAT",
    "@DELETEHEROFAIL",
    "@DROPUSEITEMS",
    "@GOTODUELMAP",
    "@HAVEHERO",
    "@HEROGETEXP",
    "@HEROLEVELUP",
    "@HEROLOGOUT",
    "@HEROLOGIN",
    "@HERONAMEEXISTS",
    "@HERONAMEFILTER",
    "@HEROOVERCHRCOUNT",
    "@LOGOUTHEROFIRST",
    "@MAGIC",
    "@MASTEROK",
    "@NOTHAVEHERO",
    "@ONHORSE",
    "@OPENBOX",
    "@SAYMSGFILTER",
    "@SCATTERBAGITEMS",
    "@SETHERONAME",
    "@VICTORY",
    "@DEALGOLDFAIL",
    "@DEALGOLDINPUTFAIL",
    "@DEALGOLDPLAYERROR",
    "@DEALGOLDPOST",
};

// Families of numbered events: the name followed by a number (or by nothing). WolEngine enters
// "@dropitem" + the item's AniCount in QFunction when a player drops an item
// (TBaseObject.DropItemDown), and "@BuyshopItem" + the shop item's number in its shop script
// (TPlayObject.ClientOpenSHOP).
constexpr std::string_view kNumbered[] = {
    "@DROPITEM",     "@BUYSHOPITEM",  "@ONTIMER",      "@STDMODEFUNC",  "@STDMODEFUNCEX", "@PLAYLEVELUPEX",
    "@USERCMD",      "@MAGSELFFUNC",  "@MAGTAGFUNC",   "@MAGTAGFUNCEX", "@MAGMONFUNC",    "@TAKEON",
    "@TAKEOFF",      "@GROUPITEMON",  "@GROUPITEMOFF", "@EMAILITEM",    "@INPUTSTRING",   "@BUTTONCLICK",
    "@CLOSEARRBUFF", "@INPUTINTEGER", "@ITEMINTOBOX",  "@ITEMOUTBOX",
};

template <size_t N>
bool listed(const std::string_view (&list)[N], std::string_view key) {
    return std::find(std::begin(list), std::end(list), key) != std::end(list);
}

// The castle officer takes the guard or archer number from the label itself.
constexpr std::string_view kHandledNumbered[] = {"@HIREARCHERNOW", "@HIREGUARDNOW", "@REPAIRWALLNOW"};

// The name of one of the families followed by a number (or by nothing).
template <size_t N>
bool numbered(const std::string_view (&families)[N], std::string_view key) {
    for (std::string_view family : families) {
        if (key.substr(0, family.size()) != family) continue;
        std::string_view rest = key.substr(family.size());
        if (std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
    }
    return false;
}

}  // namespace

bool handledByEngine(std::string_view key) {
    return listed(kHandled, key) || key.substr(0, 2) == "~@" || numbered(kHandledNumbered, key);
}

bool calledByEngine(std::string_view key) {
    if (key.substr(0, 2) == "@@" || key.substr(0, 2) == "~@") return true;
    return listed(kHandled, key) || listed(kEvents, key) || numbered(kNumbered, key) ||
           numbered(kHandledNumbered, key);
}

}  // namespace ms
