// The element-map editor's panels: their texts for chosen states, the timed messages, the help
// page, the checkpoint path and cursor cell on the recording device, and a drawn palette bar.
#include <bit>

#include "scene/glow_picture_fixture.h"

#include "editor_fixture.h"
#include "frontend/gui_primitives.h"
#include "platform/gfx/recording_device.h"
#include "platform/os/os.h"
#include "platform/text/text.h"
#include "render/debug_draw.h"

namespace elementtest {
namespace editorpanelstest {
namespace {

using gfxtest::ColorNear;

class PanelTest : public EditorTest {
protected:
    void TearDown() override {
        // The save-message test installs a clock whose lambda refers to that test's local counter.
        // It is replaced here, before the base tear-down, so nothing reads that counter after the
        // test ends.
        os::SetTimeSource({});
        EditorTest::TearDown();
    }
    static std::vector<std::string> Texts(int panel) {
        std::vector<std::string> out;
        for (const EditorTextLine& l : EditorPanelLines(g_MapEditor.panels[panel])) out.push_back(l.text);
        return out;
    }
    using Strings = std::vector<std::string>;
    // The colours of the debug vertices of every draw, one per draw.
    std::vector<uint32_t> DrawColours() const {
        std::vector<uint32_t> out;
        for (const gfx::DrawRecord& d : rec->Draws()) {
            DebugVertex v{};
            // Only the first vertex of each draw is read. A draw with less data than one
            // DebugVertex still adds an entry, with colour zero, so the list keeps one colour per
            // draw.
            if (d.vertexData.size() >= sizeof v) std::memcpy(&v, d.vertexData.data(), sizeof v);
            out.push_back(v.colour);
        }
        return out;
    }
};

TEST_F(PanelTest, SelectorsNameTheKindGroupAndTheirKeys) {
    Kind(1);
    g_ElementMap.currentElementKind = ELEMENT_SPECIAL;
    g_ElementMap.currentGroup = 1;
    // The literal is split after \xE1 because c is a hex digit and would otherwise be read into
    // the escape. The same holds for the d after \xE9 in the bar test.
    EXPECT_EQ(Texts(PANEL_GAME_KIND), Strings{"Carrera de Obst\xE1" "culos (Q/E)"});
    EXPECT_EQ(Texts(PANEL_ELEMENT_KIND), Strings{"Elem.Especiales (Z/C)"});
    EXPECT_EQ(Texts(PANEL_GROUP), Strings{"Checkpoints (B/G)"});
    g_ElementMap.currentGroup = 2;
    EXPECT_EQ(Texts(PANEL_GROUP), Strings{"-------------------"});
    Kind(9);
    g_ElementMap.currentElementKind = ELEMENT_PROP;
    g_ElementMap.currentGroup = 0;
    EXPECT_EQ(Texts(PANEL_GAME_KIND), Strings{"Comunes (Q/E)"});
    EXPECT_EQ(Texts(PANEL_ELEMENT_KIND), Strings{"Elem. Fisicos (Z/C)"});
    EXPECT_EQ(Texts(PANEL_GROUP), Strings{"-------------------"});
    g_ElementMap.currentElementKind = ELEMENT_ITEM;
    g_ElementMap.currentGroup = 7;
    EXPECT_EQ(Texts(PANEL_GROUP), Strings{"Multijugador (B/G)"});
    // Before a cell is chosen, the mode line's cell reads -1,-1(-1). After the toggle it gives the
    // cursor cell as x,z(layer), here 3,4(0).
    EXPECT_EQ(Texts(PANEL_MODE), (Strings{"Insert Mode (TAB)", "-1,-1(-1)"}));
    g_MapEditor.cursorCell = CellRef{3, 4, 0};
    Frame({EDIT_TOGGLE_MODE});
    EXPECT_EQ(Texts(PANEL_MODE), (Strings{"Edit Mode (TAB)", "3,4(0)"}));
}

// The text as the font shows it: each byte one character of its code page, in UTF-8.
std::string AsShown(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        // Each byte is taken as a code page 1252 character and written as UTF-8 in one, two or
        // three bytes. Code page 1252 has no character beyond U+FFFF, so no four-byte form is
        // needed. For example, 0xE1 becomes U+00E1, written C3 A1.
        const uint32_t u = text::CodePointFrom1252(c);
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

TEST_F(PanelTest, EveryNameIsShownAsWrittenInTheFontsOneByteCodePage) {
    const char* const kinds[6] = {"Robar el Simbolo (Q/E)", "Carrera de Obstáculos (Q/E)", "Codicia (Q/E)",
                                  "Búsqueda (Q/E)",         "Maldición (Q/E)",             "Aniquilación (Q/E)"};
    for (int k = 0; k < 6; ++k) {
        Kind(k);
        ASSERT_EQ(Texts(PANEL_GAME_KIND).size(), 1u);
        EXPECT_EQ(AsShown(Texts(PANEL_GAME_KIND)[0]), kinds[k]);
    }
    EXPECT_EQ(AsShown(EditorItemNames[2]), "Cóckteles Molotov");
    EXPECT_EQ(AsShown(EditorItemNames[20]), "Créditos 1");
    // No name anywhere carries a letter as two bytes: the font would draw two wrong glyphs.
    std::vector<std::string> names;
    // Every panel text for game kinds 0 to 5 and 9, every element kind and groups 0 to 7 goes into
    // one list, along with every item and effect name.
    for (int k : {0, 1, 2, 3, 4, 5, 9}) {
        Kind(k);
        for (int e = 0; e < ELEMENT_KINDS; ++e)
            for (int group = 0; group < 8; ++group) {
                g_ElementMap.currentElementKind = e;
                g_ElementMap.currentGroup = group;
                for (int panel : {PANEL_GAME_KIND, PANEL_ELEMENT_KIND, PANEL_GROUP, PANEL_HELP})
                    for (const std::string& t : Texts(panel)) names.push_back(t);
            }
    }
    for (const char* n : EditorItemNames) names.push_back(n);
    for (const char* n : EditorEffectNames) names.push_back(n);
    for (const std::string& n : names)
        for (size_t i = 0; i + 1 < n.size(); ++i) {
            const auto lead = uint8_t(n[i]), next = uint8_t(n[i + 1]);
            // The bytes 0xC2 to 0xF4 open a multi-byte UTF-8 letter, and 0x80 to 0xBF continue
            // one. So á written as UTF-8 (C3 A1) fails here, while its one-byte form E1 followed
            // by a plain letter passes.
            EXPECT_FALSE(lead >= 0xC2 && lead <= 0xF4 && next >= 0x80 && next <= 0xBF) << n;
        }
}

// Two item-21s and one item-23 give the counts 2 and 1 at the Créditos 5 and Créditos 50 slots,
// and a total of 2 × 5 + 50 = 60. The item-23 placed under kind 9 still counts while kind 2 is
// current.
TEST_F(PanelTest, TheBarCountsItsSubtypesAndTotalsTheCredits) {
    Kind(9);
    ASSERT_TRUE(Place(ELEMENT_ITEM, 23, 1, 1));
    Kind(2);
    ASSERT_TRUE(Place(ELEMENT_ITEM, 21, 2, 1));
    ASSERT_TRUE(Place(ELEMENT_ITEM, 21, 3, 1));
    Kind(3);
    ASSERT_TRUE(Place(ELEMENT_ITEM, 22, 4, 1));     // another game kind's: neither shown nor counted
    Kind(2);
    g_ElementMap.DespawnAll();
    g_ElementMap.SpawnAll();
    g_ElementMap.currentElementKind = ELEMENT_ITEM;
    g_ElementMap.currentGroup = 4;
    EXPECT_EQ(Texts(PANEL_BAR), (Strings{"Cr\xE9" "ditos 1", "0", "Cr\xE9" "ditos 5", "2", "Cr\xE9" "ditos 25", "0", "Cr\xE9" "ditos 50", "1",
                                         "Creditos", "60"}));
    g_ElementMap.currentElementKind = ELEMENT_EFFECT;
    g_ElementMap.currentGroup = 0;
    EditorPanel& bar = g_MapEditor.panels[PANEL_BAR];
    // Scrolled to 17, the effect bar shows five slots from there, each as a name and a count. A
    // slot without a name shows an empty string.
    bar.scroll[ELEMENT_EFFECT][0] = 17;
    EXPECT_EQ(Texts(PANEL_BAR), (Strings{"Portal Poder", "0", "", "0", "", "0", "fuego1", "0", "fuego2", "0"}));
}

// An item placed at cell (5, 5) sits in the cell's middle at 5.5 and 5.5, half a unit up. The
// second line gives this as the offset 0.00, 0.50, 0.00 inside the cell.
TEST_F(PanelTest, TheSelectedElementShowsItsPlaceCellAndGlowValues) {
    Kind(0);
    ASSERT_TRUE(Place(ELEMENT_ITEM, 5, 5, 5));
    EditorSelectElement(Last());
    EXPECT_EQ(Texts(PANEL_SELECTED),
              (Strings{"Posx=5.50,Posy=0.50,Posz=5.50,Rotx=0.00,Roty=0.00, Rotz=0.00",
                       "Cx=5,Cz=5,PosRelx=0.00,PosRely=0.50,PosRelz=0.00"}));
    g_MapEditor.cursorPoint = Vec3{1.0f, 2.0f, 3.0f};
    // The glow is placed with cell -1, -1 after the cursor point is set. Its second line gives its
    // scale and colour instead of a cell.
    ASSERT_TRUE(Place(ELEMENT_GLOW, 3, -1, -1));
    EditorSelectElement(Last());
    EXPECT_EQ(Texts(PANEL_SELECTED)[1], "Scale=0.0700,R=128,G=128,B=128");
    EditorSelectElement(nullptr);
    EXPECT_TRUE(Texts(PANEL_SELECTED).empty());
}

// The clock starts at 50000 ms. 1999 ms after the save the message still shows; at 2000 ms it is
// gone even before a frame runs, and the next frame clears savedMessage.
TEST_F(PanelTest, SaveAndLoadMessagesLastTwoSeconds) {
    uint32_t now = 50000;
    os::SetTimeSource([&] { return now; });
    ASSERT_TRUE(g_ElementMap.Save(nullptr));
    now += 1999;
    Frame();
    EXPECT_EQ(Texts(PANEL_WORLD), Strings{"Mapa Salvado"});
    now += 1;
    EXPECT_TRUE(Texts(PANEL_WORLD).empty());
    Frame();
    EXPECT_EQ(g_ElementMap.savedMessage, 0);
    ASSERT_TRUE(g_ElementMap.Load(nullptr, -1));
    EXPECT_EQ(Texts(PANEL_WORLD), Strings{"Mapa Cargado"});
}

// Help hides every panel except the mode line. Toggling it again brings the bar back, while the
// selected-element panel stays hidden because nothing is selected.
TEST_F(PanelTest, HelpShowsWithTheModeLineOnlyAndHidesAgain) {
    Frame({EDIT_HELP});
    std::vector<int> shown;
    for (const EditorPanel& p : g_MapEditor.panels)
        if (p.visible) shown.push_back(p.type);
    EXPECT_EQ(shown, (std::vector<int>{PANEL_MODE, PANEL_HELP}));
    const Strings help = Texts(PANEL_HELP);
    ASSERT_EQ(help.size(), 17u);
    EXPECT_EQ(help.front(), "Q/E - Cambian el tipo de Juego ");
    EXPECT_EQ(help.back(), "BackSpace - Borra el elemento seleccionado");
    Frame({EDIT_HELP});
    EXPECT_TRUE(g_MapEditor.panels[PANEL_BAR].visible);
    EXPECT_FALSE(g_MapEditor.panels[PANEL_HELP].visible);
    EXPECT_FALSE(g_MapEditor.panels[PANEL_SELECTED].visible);
}

TEST_F(PanelTest, TheCheckpointPathRunsGreenWhiteRedAndTheCursorCellShowsWhetherItIsFree) {
    Kind(1);
    // Four checkpoints at cells (2, 2), (4, 2), (6, 2) and (8, 2) give three segment draws: green
    // first, then white, then red last.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(Place(ELEMENT_SPECIAL, 2, 2 + 2 * i, 2));
    rec->ClearLog();
    DrawCheckpointPath();
    EXPECT_EQ(DrawColours(), (std::vector<uint32_t>{0xff00ff00, 0xffffffff, 0xffff0000}));
    // One checkpoint draws no path; neither does another game kind.
    Kind(0);
    rec->ClearLog();
    DrawCheckpointPath();
    EXPECT_TRUE(rec->Draws().empty());
    rec->ClearLog();
    // Cell (2, 2) holds the first checkpoint and is drawn in half-transparent red. Cell (3, 2) is
    // empty and is drawn in half-transparent green.
    DrawCursorCell(CellRef{2, 2, 0});
    DrawCursorCell(CellRef{3, 2, 0});
    EXPECT_EQ(DrawColours(), (std::vector<uint32_t>{0x80ff0000, 0x8000ff00}));
}

class PanelPictureTest : public fxtest::FxPictureTest {
protected:
    // Resets the quad draw state and the map editor, which the test changed, before the device
    // fixture's own tear-down.
    void TearDown() override {
        ResetQuadDrawState();
        ResetMapEditor();
        fxtest::FxPictureTest::TearDown();
    }
};

// With slot 1 marked, the pixel at (3, 30) is the bar's grey, (9, 30) is the marked slot's teal,
// and (9, 20), outside the bar, keeps the clear colour.
TEST_F(PanelPictureTest, TheBarIsGreyWithItsMarkedSlotInTeal) {
    EditorPanel& bar = g_MapEditor.panels[PANEL_BAR];
    EditorButtons(&bar, PANEL_BAR, 0.0f, 0.86f, 1.0f, 0.14f);
    bar.selectedSlot[g_ElementMap.currentElementKind][g_ElementMap.currentGroup] = 1;
    Clear(0xFF204060);
    DrawPanelFrame(bar);
    EXPECT_TRUE(ColorNear(Pixel(3, 30), 0xFF808080));
    EXPECT_TRUE(ColorNear(Pixel(9, 30), 0xFF0A5064));
    EXPECT_TRUE(ColorNear(Pixel(9, 20), 0xFF204060));
}

}  // namespace
}  // namespace editorpanelstest
}  // namespace elementtest
