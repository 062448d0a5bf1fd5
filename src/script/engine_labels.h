#pragma once
// Labels the server engines handle or jump to by themselves. Keys are label names in upper case
// with their leading "@" ("@MAIN", "@@SENDMSG", "~@REPAIR"); any other text answers false.
//  - handledByEngine: a button or GOTO may name it without a segment of that name in the
//    script (the shop, storage, castle and close labels the NPC code serves itself);
//  - calledByEngine: a segment of that name is entered by the engine (an NPC's @main, the shop
//    labels, every "@@" input label, "~@" result labels, login and timer events, numbered item
//    and command events such as @STDMODEFUNC12, @ONTIMER3 and @PLAYLEVELUPEX30), so nothing in
//    the scripts needs to refer to it.
// The names come from the label constants of public engine sources (OpenMir2's ScriptFlagCode.cs
// and ScriptConst.cs, and the Delphi engines' M2Share.pas they follow); the numbered families
// also from the global scripts of public server trees.
#include <string_view>

namespace ms {

bool handledByEngine(std::string_view key);
bool calledByEngine(std::string_view key);

}  // namespace ms
