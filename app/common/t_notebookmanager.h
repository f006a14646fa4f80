#pragma once

namespace Korvel::GUI {

// Kept empty: nothing of the program uses it yet.
class T_NoteBookManager {};

} // namespace Korvel::GUI
