// Keysyms as virtual keys: letters and digits by character, named keys by name with their extended flag, AltGr as
// two records, punctuation by character or place, and the characters of dead keys.
#include "plattform/x11/tastencodes.hpp"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace kerbo::plattform::x11 {
namespace {

TEST(X11Tastencodes, KeysymsGiveTheVirtualKeysOfTheKeyRecords) {
    struct Fall {
        const char* name;
        Keysym grund;
        Keysym umgeschaltet;
        std::uint8_t keycode;
        std::vector<Windowstaste> erwartet;
    };
    const Fall faelle[] = {
        {"small letter", XKB_KEY_a, XKB_KEY_A, 38, {{'A'}}},
        {"German z on the place of the US y", XKB_KEY_z, XKB_KEY_Z, 29, {{'Z'}}},
        {"digit", XKB_KEY_7, XKB_KEY_slash, 16, {{'7'}}},
        {"a layout that shifts to digits", XKB_KEY_ampersand, XKB_KEY_1, 10, {{'1'}}},
        {"Backspace", XKB_KEY_BackSpace, XKB_KEY_BackSpace, 22, {{8}}},
        {"Tab, also shifted", XKB_KEY_ISO_Left_Tab, XKB_KEY_ISO_Left_Tab, 23, {{9}}},
        {"Enter", XKB_KEY_Return, XKB_KEY_Return, 36, {{13}}},
        {"Enter of the keypad is extended", XKB_KEY_KP_Enter, XKB_KEY_KP_Enter, 104, {{13, true}}},
        {"Escape", XKB_KEY_Escape, XKB_KEY_Escape, 9, {{27}}},
        {"Page Up", XKB_KEY_Prior, XKB_KEY_Prior, 112, {{33, true}}},
        {"Page Down", XKB_KEY_Next, XKB_KEY_Next, 117, {{34, true}}},
        {"End", XKB_KEY_End, XKB_KEY_End, 115, {{35, true}}},
        {"Home", XKB_KEY_Home, XKB_KEY_Home, 110, {{36, true}}},
        {"Left", XKB_KEY_Left, XKB_KEY_Left, 113, {{37, true}}},
        {"Up", XKB_KEY_Up, XKB_KEY_Up, 111, {{38, true}}},
        {"Right", XKB_KEY_Right, XKB_KEY_Right, 114, {{39, true}}},
        {"Down", XKB_KEY_Down, XKB_KEY_Down, 116, {{40, true}}},
        {"Home of the keypad without Num Lock", XKB_KEY_KP_Home, XKB_KEY_KP_7, 79, {{36}}},
        {"digit of the keypad", XKB_KEY_KP_7, XKB_KEY_KP_Home, 79, {{0x67}}},
        {"Delete", XKB_KEY_Delete, XKB_KEY_Delete, 119, {{46, true}}},
        {"Caps Lock", XKB_KEY_Caps_Lock, XKB_KEY_Caps_Lock, 66, {{20}}},
        {"left Shift", XKB_KEY_Shift_L, XKB_KEY_Shift_L, 50, {{160}}},
        {"right Shift", XKB_KEY_Shift_R, XKB_KEY_Shift_R, 62, {{161}}},
        {"left Ctrl", XKB_KEY_Control_L, XKB_KEY_Control_L, 37, {{162}}},
        {"right Ctrl", XKB_KEY_Control_R, XKB_KEY_Control_R, 105, {{163, true}}},
        {"left Alt", XKB_KEY_Alt_L, XKB_KEY_Meta_L, 64, {{164}}},
        {"right Alt", XKB_KEY_Alt_R, XKB_KEY_Meta_R, 108, {{165, true}}},
        {"AltGr is left Ctrl and right Alt", XKB_KEY_ISO_Level3_Shift, XKB_KEY_Multi_key, 108, {{162}, {165, true}}},
        {"left Win", XKB_KEY_Super_L, XKB_KEY_Super_L, 133, {{91, true}}},
        {"right Win", XKB_KEY_Super_R, XKB_KEY_Super_R, 134, {{92, true}}},
        {"F5", XKB_KEY_F5, XKB_KEY_F5, 71, {{0x74}}},
        {"space", XKB_KEY_space, XKB_KEY_space, 65, {{0x20}}},
        {"comma by its character", XKB_KEY_comma, XKB_KEY_semicolon, 59, {{0xBC}}},
        {"German minus on the US slash key", XKB_KEY_minus, XKB_KEY_underscore, 61, {{0xBD}}},
        {"German plus", XKB_KEY_plus, XKB_KEY_asterisk, 35, {{0xBB}}},
        {"US semicolon by its place", XKB_KEY_semicolon, XKB_KEY_colon, 47, {{0xBA}}},
        {"German u umlaut by its place", XKB_KEY_udiaeresis, XKB_KEY_Udiaeresis, 34, {{0xDB}}},
        {"German dead circumflex by its place", XKB_KEY_dead_circumflex, XKB_KEY_degree, 49, {{0xC0}}},
        {"the key beside left Shift", XKB_KEY_less, XKB_KEY_greater, 94, {{0xE2}}},
        {"a character key elsewhere", XKB_KEY_eacute, XKB_KEY_Eacute, 200, {{0xDF}}},
        {"a key without character or name", XKB_KEY_XF86Calculator, XKB_KEY_XF86Calculator, 148, {}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const Windowstasten tasten = windowstasten(fall.grund, fall.umgeschaltet, fall.keycode);
        EXPECT_EQ(std::vector<Windowstaste>(tasten.alle().begin(), tasten.alle().end()), fall.erwartet);
    }
}

TEST(X11Tastencodes, ModifiersAndDeadKeys) {
    EXPECT_EQ(modifierart(XKB_KEY_Shift_R), Modifierart::umschalt);
    EXPECT_EQ(modifierart(XKB_KEY_Control_L), Modifierart::strg);
    EXPECT_EQ(modifierart(XKB_KEY_Meta_L), Modifierart::alt);
    EXPECT_EQ(modifierart(XKB_KEY_ISO_Level3_Shift), Modifierart::altgr);
    EXPECT_EQ(modifierart(XKB_KEY_Super_L), Modifierart::andere);
    // Locks stay as they are: releasing their key does not undo them.
    EXPECT_EQ(modifierart(XKB_KEY_Caps_Lock), Modifierart::keine);
    EXPECT_EQ(modifierart(XKB_KEY_Num_Lock), Modifierart::keine);
    EXPECT_EQ(modifierart(XKB_KEY_a), Modifierart::keine);

    EXPECT_EQ(toter_buchstabe(XKB_KEY_dead_circumflex), u'^');
    EXPECT_EQ(toter_buchstabe(XKB_KEY_dead_acute), u'´');
    EXPECT_EQ(toter_buchstabe(XKB_KEY_dead_grave), u'`');
    EXPECT_EQ(toter_buchstabe(XKB_KEY_dead_diaeresis), u'¨');
    EXPECT_EQ(toter_buchstabe(XKB_KEY_dead_hook), u'\u25CC');
    EXPECT_EQ(toter_buchstabe(XKB_KEY_asciicircum), std::nullopt);
}

}  // namespace
}  // namespace kerbo::plattform::x11
