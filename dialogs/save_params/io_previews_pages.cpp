// The save-parameters dialog's pages: their controls, filling them from the working copy, and the handlers that
// take the user's choices into it (with the couplings between colours, photometric and compression).
#include "core/base/pixel_routines.h"
#include "dialogs/previews/previews_page_parts.h"
#include "dialogs/save_params/io_previews_form.h"
#include "platform/base/flag_scope.h"
#include "platform/base/strings.h"
#include "view/picture/corvane_view.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <tuple>
#include <utility>

namespace {

using qm::previews::KeepWholeNumber;
using qm::previews::ParsedOr;
using qm::previews::PlaceLabel;
using qm::previews::PlaceOn;
using qm::previews::PlaceTrackBar;

// Builds a list the user can pick from but not type into, so the item's index is what stands for
// the choice. The Apply methods and handlers below cast or look up that index, so the order of
// Items is part of the contract: reordering them changes which option is stored. An empty list is
// allowed, as for the TIFF compressions, which FillTIFFCompressionLists adds later.
TComboBox* PlaceCombo(TComponent& Form, TWinControl* Parent, int32_t Left, int32_t Top, int32_t Width,
                      std::initializer_list<const char*> Items)
{
    TComboBox* combo = PlaceOn<TComboBox>(Form, Parent, Left, Top, Width, 21);
    combo->SetStyle(csDropDownList);
    for (const char* item : Items)
        combo->GetItems()->Add(item);
    // Has to follow the adding of the items, since the width is taken from them; a list filled or
    // renamed later needs this call again, as NameNoCompression makes it.
    qm::previews::WidenToItems(*combo);
    return combo;
}

TEdit* PlaceEdit(TComponent& Form, TWinControl* Parent, int32_t Left, int32_t Top, int32_t Width)
{
    return PlaceOn<TEdit>(Form, Parent, Left, Top, Width, 21);
}

// A field of a whole number with no range of its own: what it shows once left is the number the options take.
void KeepAnyWholeNumber(TEdit& Edit)
{
    KeepWholeNumber(Edit, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

// Sets the arrows flush against the right edge of the edit, in the same parent and of the same
// height. The edit must therefore have its final place and size before this is called: one at left
// 100 and 50 wide gets its arrows at 150.
TUpDown* PlaceUpDown(TComponent& Form, TEdit* Associate, int32_t Min, int32_t Max)
{
    TUpDown* upDown = PlaceOn<TUpDown>(Form, Associate->GetParent(), Associate->GetLeft() + Associate->GetWidth(),
                                       Associate->GetTop(), 15, Associate->GetHeight());
    // The range goes in before the edit is attached, so the pair is joined with its limits already
    // in force.
    upDown->SetMin(Min);
    upDown->SetMax(Max);
    upDown->SetAssociate(Associate);
    return upDown;
}

TPanel* PlaceColourPanel(TComponent& Form, TWinControl* Parent, int32_t Left, int32_t Top)
{
    TPanel* panel = PlaceOn<TPanel>(Form, Parent, Left, Top, 33, 19);
    panel->SetBevelOuter(bvLowered);
    // The keyboard's way to the colour: Tab stops on the box, and Space opens its picker as a click does.
    panel->SetTabStop(true);
    // OnClick is tested at each key press and not here, because the page builders assign it only
    // after this function has returned. The captured pointer is to the panel that owns the
    // handler, so it is valid whenever the handler runs.
    panel->OnKeyDown = [panel](TObject*, uint16_t& Key, TShiftState) {
        if (Key == VK_SPACE && panel->OnClick)
            panel->OnClick(panel);
    };
    return panel;
}

TCheckBox* PlaceCheck(TComponent& Form, TWinControl* Parent, int32_t Left, int32_t Top, const char* Caption)
{
    // The width of 150 is a default; a caller with longer words sets its own afterwards, as the
    // JPEG page does.
    TCheckBox* box = PlaceOn<TCheckBox>(Form, Parent, Left, Top, 150, 17);
    box->SetCaption(Caption);
    return box;
}

TGroupBox* PlaceGroup(TComponent& Form, TWinControl* Parent, int32_t Left, int32_t Top, int32_t Width, int32_t Height,
                      const char* Caption)
{
    TGroupBox* group = PlaceOn<TGroupBox>(Form, Parent, Left, Top, Width, Height);
    group->SetCaption(Caption);
    return group;
}

// Takes the values chosen into the working ones when any differs; true when it did.
template <class... T>
bool TakeChanged(std::tuple<T&...> Working, const std::tuple<T...>& Chosen)
{
    // The tuples are compared as a whole, and one differing member is enough for all of them to be
    // taken. Both sides must deduce exactly the same types, which is why callers cast a list index
    // to its enum before making the tuple of choices.
    if (Working == Chosen)
        return false;
    // Working is a tuple of references made with std::tie, so this assignment writes through to
    // the fields themselves although the tuple was passed by value.
    Working = Chosen;
    return true;
}

// Shows a number in an edit whose handler must not react (the caller keeps the handlers quiet).
void ShowNumber(TEdit* Edit, int32_t Value)
{
    Edit->SetText(IntToStr(Value));
}

constexpr bool IsGrey(TIOTIFFPhotometInterpret Photometric)
{
    return Photometric == ioTIFF_WHITEISZERO || Photometric == ioTIFF_BLACKISZERO;
}

// A range test, which relies on the fax compressions lying next to each other in the enum from
// ioTIFF_CCITT1D to ioTIFF_G4FAX. A value added between those two would count as a fax here and be
// held to one bit by the simple TIFF page.
constexpr bool IsFax(TIOTIFFCompression Compression)
{
    return Compression >= ioTIFF_CCITT1D && Compression <= ioTIFF_G4FAX;
}

// The full TIFF page's colour item of bits and samples; -1 for a depth it does not list.
int32_t TIFFColoursOfDepth(int32_t Bits, int32_t Samples)
{
    // Depths between the listed ones round up to the item that can hold them: 3 bits in one sample
    // show as tc16 and 6 bits as tc256. From 9 bits up only 16 has an item, so 12 bits fall
    // through to -1.
    if (Samples == 1) {
        if (Bits == 1)
            return tcBW;
        if (Bits >= 2 && Bits <= 4)
            return tc16;
        if (Bits >= 5 && Bits <= 8)
            return tc256;
        if (Bits == 16)
            return tc65536;
    }
    // With more than one sample only 3 of 8 bits have an item. CMYK's 4 samples of 8 bits give -1
    // here, and TIFFColoursShown then settles what the list displays.
    return Samples == 3 && Bits == 8 ? tc16M : -1;
}

// The colour item a photometric brings with it when the page is filled.
int32_t TIFFColoursShown(int32_t Colours, TIOTIFFPhotometInterpret Photometric, int32_t Bits)
{
    // These three are shown as full colour whatever the depth says, which also covers the -1 that
    // 8 bits in 4 samples produce for CMYK.
    if (Photometric == ioTIFF_CMYK || Photometric == ioTIFF_YCBCR || Photometric == ioTIFF_CIELAB)
        return tc16M;
    // A colour photometric can't go with B/W, so that item is lifted to tc16M. A -1 passes through
    // unchanged: RGB with 16 bits in 3 samples selects no item, and ComboBox2Click then keeps the
    // stored depth instead of replacing it.
    if (!IsGrey(Photometric))
        return Colours == tcBW ? tc16M : Colours;
    // For the grey photometrics only 1 bit counts as B/W; a grey picture of 4 bits is shown as
    // tc256, even though TIFFColoursOfDepth gives tc16 for it.
    return Bits == 1 ? tcBW : tc256;
}

} // namespace

// Building --------------------------------------------------------------------------------------------------------

void TfIOPreviews::CreatePages()
{
    CreateJPEGPages();
    CreateTIFFPages();
    CreateGIFPages();
    CreateOtherPages();
}

// Builds the full JPEG page and then the simple one. Both have a quality edit beside a track bar
// over the same 0 to 100, and both pairs work on the one JPEG_Quality field, so ApplyJPEG can fill
// them together.
void TfIOPreviews::CreateJPEGPages()
{
    TTabSheet* page = Pages[pgJPEG1];
    WordLabel(page, 8, 9, "Quality:", CVMSG_QUALITY);
    Edit22 = PlaceEdit(*this, page, 90, 5, 40);
    TrackBar13 = PlaceTrackBar(*this, page, 135, 1, 0, 100, 5);
    KeepWholeNumber(*Edit22, 0, 100);
    GroupBoxJPEG = PlaceGroup(*this, page, 8, 34, 490, 110, " Advanced ");
    Worded(GroupBoxJPEG, CVMSG_ADVANCED, " ", " ");
    WordLabel(GroupBoxJPEG, 8, 20, "DCT Method:", CVMSG_DCTMETHOD);
    ComboBox1 = PlaceCombo(*this, GroupBoxJPEG, 110, 16, 90, {"ISLOW", "IFAST", "FLOAT"});
    WordLabel(GroupBoxJPEG, 8, 48, "Smoothing factor:", CVMSG_SMOOTHINGFACTOR);
    Edit23 = PlaceEdit(*this, GroupBoxJPEG, 110, 44, 40);
    UpDown11 = PlaceUpDown(*this, Edit23, 0, 100);
    WordLabel(GroupBoxJPEG, 8, 76, "Photometric:", CVMSG_PHOTOMETRIC);
    // The chosen index is cast straight to TIOJPEGColorspace, so the items must stand in the order
    // of that enum; the DCT list above is tied to TIOJPEGDctMethod in the same way.
    ComboBox13 = PlaceCombo(*this, GroupBoxJPEG, 110, 72, 90, {"RGB", "GrayScale", "YCbCr", "CMYK", "YCbCrK"});
    CheckBox2 = PlaceCheck(*this, GroupBoxJPEG, 212, 18, "&Optimal Huffman");
    Worded(CheckBox2, CVMSG_OPTIMALHUFFMAN, "", "");
    CheckBox3 = PlaceCheck(*this, GroupBoxJPEG, 212, 46, "P&rogressive");
    Worded(CheckBox3, CVMSG_PROGRESSIVE, "", "");
    // The check boxes take the group's width beside the lists: their words run long in some languages.
    for (TCheckBox* box : {CheckBox2, CheckBox3})
        box->SetWidth(GroupBoxJPEG->GetWidth() - box->GetLeft() - 8);
    PlaceSizeLabels(pgJPEG1, 8, 150);

    // One handler serves the bar, the lists and the check boxes, because TrackBar13Change reads
    // the whole page each time and works out for itself whether something differs.
    const auto slider = [this](TObject*) { TrackBar13Change(); };
    TrackBar13->OnChange = slider;
    ComboBox1->OnChange = slider;
    ComboBox13->OnChange = slider;
    CheckBox2->OnClick = slider;
    CheckBox3->OnClick = slider;
    Edit22->OnChange = [this](TObject*) { Edit22Change(); };
    // The smoothing edit can share the quality edit's handler because Edit22Change ends with a
    // direct call of TrackBar13Change, which reads Edit23 too. The new factor is thus taken even
    // though the quality bar doesn't move.
    Edit23->OnChange = Edit22->OnChange;

    page = Pages[pgJPEG2];
    WordLabel(page, 8, 9, "Quality:", CVMSG_QUALITY);
    Edit16 = PlaceEdit(*this, page, 90, 5, 40);
    TrackBar2 = PlaceTrackBar(*this, page, 135, 1, 0, 100, 5);
    KeepWholeNumber(*Edit16, 0, 100);
    PlaceSizeLabels(pgJPEG2, 8, 61);
    TrackBar2->OnChange = [this](TObject*) { TrackBar2Change(); };
    Edit16->OnChange = [this](TObject*) { Edit16Change(); };
}

// Builds the full TIFF page, whose lists depend on one another, and the simple one with
// compression and colours alone. Both compression lists are created empty, as their items depend
// on whether LZW is available; they have to be filled before an Apply method selects in them.
void TfIOPreviews::CreateTIFFPages()
{
    TTabSheet* page = Pages[pgTIFF1];
    WordLabel(page, 8, 9, "Compression:", CVMSG_COMPRESSION);
    ComboBox2 = PlaceCombo(*this, page, 100, 5, 130, {});
    WordLabel(page, 8, 37, "Image index:", CVMSG_IMAGEINDEX);
    Edit1 = PlaceEdit(*this, page, 100, 33, 50);
    UpDown1 = PlaceUpDown(*this, Edit1, 0, 1000);
    WordLabel(page, 8, 65, "Photometric:", CVMSG_PHOTOMETRIC);
    // The index is cast to TIOTIFFPhotometInterpret and set from it, so these items follow that
    // enum's order.
    ComboBox3 = PlaceCombo(
        *this, page, 100, 61, 130,
        {"WHITEISZERO/Gray", "BLACKISZERO/Gray", "RGB", "RGBPALETTE", "TRANSPMASK", "CMYK", "YCBCR", "CIELAB"});
    WordLabel(page, 8, 93, "Colors:", CVMSG_COLORS);
    // The index is set from the tc constants and also picks the entry of kTIFFColourDepths, so a
    // change to these items has to be made in all three places.
    ComboBox4 = PlaceCombo(*this, page, 100, 89, 80, {"B/W", "16", "256", "65536", "16M"});
    GroupBoxTIFF = PlaceGroup(*this, page, 238, 0, 264, 170, " Scanned document info ");
    Worded(GroupBoxTIFF, CVMSG_SCANNDEDDOCUMENTINFO, " ", " ");
    WordLabel(GroupBoxTIFF, 8, 20, "Name:", CVMSG_NAME);
    Edit4 = PlaceEdit(*this, GroupBoxTIFF, 134, 16, 120);
    WordLabel(GroupBoxTIFF, 8, 44, "Description:", CVMSG_DESCRIPTION);
    Edit5 = PlaceEdit(*this, GroupBoxTIFF, 134, 40, 120);
    WordLabel(GroupBoxTIFF, 8, 68, "Page name:", CVMSG_PAGENAME);
    Edit6 = PlaceEdit(*this, GroupBoxTIFF, 134, 64, 120);
    WordLabel(GroupBoxTIFF, 8, 92, "Page number:", CVMSG_PAGENUMBER);
    Edit7 = PlaceEdit(*this, GroupBoxTIFF, 134, 88, 45);
    WordLabel(GroupBoxTIFF, 184, 92, "of", CVMSG_OF, "");
    Edit8 = PlaceEdit(*this, GroupBoxTIFF, 209, 88, 45);
    WordLabel(GroupBoxTIFF, 8, 116, "Horiz.pos.(inch):", CVMSG_HORIZPOSITIONINCH);
    Edit2 = PlaceEdit(*this, GroupBoxTIFF, 134, 112, 45);
    WordLabel(GroupBoxTIFF, 8, 140, "Vert.pos.(inch):", CVMSG_VERTPOSITIONINCH);
    Edit3 = PlaceEdit(*this, GroupBoxTIFF, 134, 136, 45);
    // Under the left column, one above the other: side by side the words of some languages run under the group.
    PlaceSizeLabels(pgTIFF1, 8, 118, 0, 32);

    // Sender is passed on because ComboBox2Click adjusts the colours to the photometric or the
    // photometric to the colours, depending on which list the user touched. The edits go through
    // the same handler but trigger neither adjustment.
    for (TComboBox* combo : {ComboBox2, ComboBox3, ComboBox4})
        combo->OnChange = [this](TObject* Sender) { ComboBox2Click(Sender); };
    for (TEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8})
        edit->OnChange = [this](TObject* Sender) { ComboBox2Click(Sender); };
    for (TEdit* edit : {Edit2, Edit3, Edit7, Edit8})
        KeepAnyWholeNumber(*edit);

    page = Pages[pgTIFF2];
    WordLabel(page, 8, 9, "Compression:", CVMSG_COMPRESSION);
    ComboBox16 = PlaceCombo(*this, page, 100, 5, 130, {});
    WordLabel(page, 8, 37, "Colors:", CVMSG_COLORS);
    // The index picks the entry of kTIFFSimpleColourDepths. ComboBox16Change also sets items by
    // number, 0 for the two colours of a fax and 3 for the full colour of JPEG, so these positions
    // are fixed.
    ComboBox17 = PlaceCombo(*this, page, 100, 33, 110, {"2", "16", "256", "16777216"});
    PlaceSizeLabels(pgTIFF2, 8, 61);
    for (TComboBox* combo : {ComboBox16, ComboBox17})
        combo->OnChange = [this](TObject* Sender) { ComboBox16Change(Sender); };
}

void TfIOPreviews::CreateGIFPages()
{
    // Item i stands for i + 1 bits per pixel: "B/W" at 0 is 1 bit, "16" at 3 is 4 bits and "256"
    // at 7 is 8 bits. Both GIF pages use the list, since both select the same GIF_Bits.
    const std::initializer_list<const char*> kColours{"B/W", "4", "8", "16", "32", "64", "128", "256"};
    TTabSheet* page = Pages[pgGIF1];
    WordLabel(page, 8, 9, "Colors:", CVMSG_COLORS);
    ComboBox5 = PlaceCombo(*this, page, 100, 5, 80, kColours);
    WordLabel(page, 8, 37, "Image index:", CVMSG_IMAGEINDEX);
    Edit9 = PlaceEdit(*this, page, 100, 33, 50);
    UpDown2 = PlaceUpDown(*this, Edit9, 0, 1000);
    CheckBox4 = PlaceCheck(*this, page, 8, 63, "&Transparent:");
    Worded(CheckBox4, CVMSG_TRANSPARENT, "", ":");
    LabelTransparentColour = WordLabel(page, 8, 89, "T&ransparent color:", CVMSG_TRANSPARENTCOLOR);
    Panel3 = PlaceColourPanel(*this, page, 130, 86);
    CheckBox5 = PlaceCheck(*this, page, 8, 115, "I&nterlaced:");
    Worded(CheckBox5, CVMSG_INTERLACED, "", ":");
    WordLabel(page, 8, 141, "Background:", CVMSG_BACKGROUND);
    Panel4 = PlaceColourPanel(*this, page, 130, 138);
    GroupBoxGIF = PlaceGroup(*this, page, 240, 0, 260, 110, " Advanced ");
    Worded(GroupBoxGIF, CVMSG_ADVANCED, " ", " ");
    WordLabel(GroupBoxGIF, 8, 20, "Horizontal position:", CVMSG_HORIZPOSITION);
    Edit10 = PlaceEdit(*this, GroupBoxGIF, 130, 16, 50);
    WordLabel(GroupBoxGIF, 8, 48, "Vertical position:", CVMSG_VERTPOSITION);
    Edit11 = PlaceEdit(*this, GroupBoxGIF, 130, 44, 50);
    WordLabel(GroupBoxGIF, 8, 76, "Delay time:", CVMSG_DELAYTIME);
    Edit12 = PlaceEdit(*this, GroupBoxGIF, 130, 72, 50);
    PlaceLabel(*this, GroupBoxGIF, 185, 76, "1/100 s");
    // Under the group, one above the other: side by side the words of some languages reach past the page.
    PlaceSizeLabels(pgGIF1, 240, 118, 0, 36);

    ComboBox5->OnChange = [this](TObject*) { ComboBox5Click(); };
    for (TEdit* edit : {Edit9, Edit10, Edit11, Edit12})
        edit->OnChange = ComboBox5->OnChange;
    for (TEdit* edit : {Edit10, Edit11, Edit12})
        KeepAnyWholeNumber(*edit);
    CheckBox4->OnClick = ComboBox5->OnChange;
    CheckBox5->OnClick = ComboBox5->OnChange;
    // The two colours have click handlers of their own; ComboBox5Click reads the edits and check
    // boxes but not the panels.
    Panel3->OnClick = [this](TObject*) { Panel3Click(); };
    Panel4->OnClick = [this](TObject*) { Panel4Click(); };

    page = Pages[pgGIF2];
    WordLabel(page, 8, 9, "Colors:", CVMSG_COLORS);
    ComboBox18 = PlaceCombo(*this, page, 100, 5, 80, kColours);
    PlaceSizeLabels(pgGIF2, 8, 61);
    ComboBox18->OnChange = [this](TObject*) { ComboBox18Change(); };
}

// Builds the pages for BMP, PCX, PNG, Targa and JPEG 2000. On each one the lists, check boxes and
// plain edits share a handler that reads them together, while a colour panel has its own; on the
// JPEG 2000 page the rate edit is separate too, because it has to move the track bar.
void TfIOPreviews::CreateOtherPages()
{
    TTabSheet* page = Pages[pgBMP];
    WordLabel(page, 8, 9, "Compression:", CVMSG_COMPRESSION);
    ComboBox6 = PlaceCombo(*this, page, 100, 5, 110, {"UNCOMPRESSED", "RLE"});
    WordLabel(page, 8, 37, "Colors:", CVMSG_COLORS);
    ComboBox7 = PlaceCombo(*this, page, 100, 33, 110, {"B/W", "16", "256", "16M", "16M (32bit)"});
    PlaceSizeLabels(pgBMP, 8, 120);
    ComboBox6->OnChange = [this](TObject*) { ComboBox6Change(); };
    ComboBox7->OnChange = ComboBox6->OnChange;

    page = Pages[pgPCX];
    WordLabel(page, 8, 9, "Compression:", CVMSG_COMPRESSION);
    ComboBox8 = PlaceCombo(*this, page, 100, 5, 110, {"UNCOMPRESSED", "RLE"});
    WordLabel(page, 8, 37, "Colors:", CVMSG_COLORS);
    ComboBox9 = PlaceCombo(*this, page, 100, 33, 110, {"B/W", "16", "256", "16M"});
    PlaceSizeLabels(pgPCX, 8, 120);
    ComboBox8->OnChange = [this](TObject*) { ComboBox8Change(); };
    ComboBox9->OnChange = ComboBox8->OnChange;

    page = Pages[pgPNG];
    WordLabel(page, 8, 9, "Colors:", CVMSG_COLORS);
    ComboBox10 = PlaceCombo(*this, page, 100, 5, 80, {"B/W", "256", "16M"});
    LabelPNGBackground = WordLabel(page, 8, 37, "Background:", CVMSG_BACKGROUND);
    Panel1 = PlaceColourPanel(*this, page, 100, 34);
    GroupBoxPNG = PlaceGroup(*this, page, 240, 0, 260, 110, " Advanced ");
    Worded(GroupBoxPNG, CVMSG_ADVANCED, " ", " ");
    WordLabel(GroupBoxPNG, 8, 20, "Filter:", CVMSG_FILTER);
    ComboBox11 = PlaceCombo(*this, GroupBoxPNG, 110, 16, 90, {"None", "Sub", "Paeth"});
    WordLabel(GroupBoxPNG, 8, 48, "Compression:", CVMSG_COMPRESSION);
    // The index is stored as PNG_Compression itself, so "None" is 0, "1" to "8" are their own
    // numbers and "Max" is 9.
    ComboBox12 = PlaceCombo(*this, GroupBoxPNG, 110, 44, 90, {"None", "1", "2", "3", "4", "5", "6", "7", "8", "Max"});
    CheckBox6 = PlaceCheck(*this, GroupBoxPNG, 8, 76, "I&nterlaced:");
    Worded(CheckBox6, CVMSG_INTERLACED, "", "");
    PlaceSizeLabels(pgPNG, 8, 120);
    ComboBox10->OnChange = [this](TObject*) { ComboBox10Change(); };
    ComboBox11->OnChange = ComboBox10->OnChange;
    ComboBox12->OnChange = ComboBox10->OnChange;
    CheckBox6->OnClick = ComboBox10->OnChange;
    Panel1->OnClick = [this](TObject*) { Panel1Click(); };

    page = Pages[pgTGA];
    WordLabel(page, 8, 9, "Colors:", CVMSG_COLORS);
    ComboBox14 = PlaceCombo(*this, page, 100, 5, 80, {"B/W", "256", "16M"});
    LabelTGABackground = WordLabel(page, 8, 37, "Background:", CVMSG_BACKGROUND);
    Panel5 = PlaceColourPanel(*this, page, 100, 34);
    CheckBox1 = PlaceCheck(*this, page, 240, 5, "Compression:");
    Worded(CheckBox1, CVMSG_COMPRESSION, "", ":");
    LabelTGAName = WordLabel(page, 240, 37, "Name:", CVMSG_NAME);
    Edit13 = PlaceEdit(*this, page, 320, 33, 170);
    LabelTGADescription = WordLabel(page, 240, 65, "Description:", CVMSG_DESCRIPTION);
    Edit14 = PlaceEdit(*this, page, 320, 61, 170);
    PlaceSizeLabels(pgTGA, 8, 120);
    ComboBox14->OnChange = [this](TObject*) { ComboBox14Click(); };
    CheckBox1->OnClick = ComboBox14->OnChange;
    Edit13->OnChange = ComboBox14->OnChange;
    Edit14->OnChange = ComboBox14->OnChange;
    Panel5->OnClick = [this](TObject*) { Panel5Click(); };

    page = Pages[pgJ2000];
    WordLabel(page, 8, 9, "Rate:", CVMSG_RATE);
    Edit15 = PlaceEdit(*this, page, 90, 5, 40);
    // The bar counts in thousandths of J2000_Rate: position 250 is a rate of 0.25 and the right
    // end, 1000, is a rate of 1.
    TrackBar1 = PlaceTrackBar(*this, page, 135, 1, 0, 1000, 20);
    KeepWholeNumber(*Edit15, 0, 1000);
    LabelJ2000Photometric = WordLabel(page, 8, 37, "Photometric:", CVMSG_PHOTOMETRIC);
    ComboBox15 = PlaceCombo(*this, page, 90, 33, 90, {"GrayScale", "RGB", "YCbCr"});
    PlaceSizeLabels(pgJ2000, 8, 120);
    TrackBar1->OnChange = [this](TObject*) { TrackBar1Change(); };
    ComboBox15->OnChange = TrackBar1->OnChange;
    Edit15->OnChange = [this](TObject*) { Edit15Change(); };
}

// Gives both compression lists the same items in the same order, which lets CompToCombo and
// ComboToComp serve either page. The lists are emptied first, so it can run again without doubling
// them, but a selection has to be made afresh afterwards by ApplyTIFF or ApplyTIFFSimple.
void TfIOPreviews::FillTIFFCompressionLists()
{
    int32_t count = 0;
    const auto items = TIFFCompressionItems(HasTIFFLZW(), count);
    for (TComboBox* combo : {ComboBox2, ComboBox16}) {
        combo->GetItems()->Clear();
        for (int32_t i = 0; i < count; ++i)
            combo->GetItems()->Add(items[static_cast<size_t>(i)]);
        NameNoCompression(*combo);
    }
}

void TfIOPreviews::NameNoCompression(TComboBox& Combo)
{
    // Replaces the first item, which stands for no compression, with the word in the dialog's
    // language. The list must already hold that item, and its index stays 0, so the mapping to
    // compressions is untouched. The width is worked out again because the new word may be longer.
    Combo.GetItems()->SetStrings(0, qm::previews::Word(CVMSG_UNCOMPRESSED, fLanguage));
    qm::previews::WidenToItems(Combo);
}

// Filling the active page ---------------------------------------------------------------------------------------

void TfIOPreviews::ApplyJPEG()
{
    // fReady must be false while this or another Apply method runs. Setting a text or position can
    // fire the change handlers, and those read the whole page, so they would carry controls not
    // yet filled back into the working values. Both pages are filled here, whichever is active.
    for (TEdit* edit : {Edit22, Edit16})
        ShowNumber(edit, fValues.Fields.JPEG_Quality);
    for (TTrackBar* bar : {TrackBar13, TrackBar2})
        bar->SetPosition(fValues.Fields.JPEG_Quality);
    ComboBox13->SetItemIndex(fValues.Fields.JPEG_ColorSpace);
    ComboBox1->SetItemIndex(fValues.Fields.JPEG_DCTMethod);
    CheckBox2->SetChecked(fValues.Fields.JPEG_OptimalHuffman);
    CheckBox3->SetChecked(fValues.Fields.JPEG_Progressive);
    ShowNumber(Edit23, fValues.Fields.JPEG_Smooth);
}

void TfIOPreviews::ApplyTIFF()
{
    const TIOTIFFPhotometInterpret photometric = fValues.Fields.TIFF_PhotometIntepret;
    // Turned into a list item in two steps: the depth gives a candidate, or -1, and
    // TIFFColoursShown then corrects it for the photometric. With 8 bits, 4 samples and CMYK the
    // candidate is -1 and the item shown is tc16M.
    const int32_t colours = TIFFColoursOfDepth(fValues.Fields.BitsPerSample, fValues.Fields.SamplesPerPixel);
    ComboBox2->SetItemIndex(CompToCombo(fValues.Fields.TIFF_Compression));
    ShowNumber(Edit1, fValues.Fields.TIFF_ImageIndex);
    ComboBox3->SetItemIndex(photometric);
    ComboBox4->SetItemIndex(TIFFColoursShown(colours, photometric, fValues.Fields.BitsPerSample));
    Edit4->SetText(fValues.Fields.TIFF_DocumentName);
    Edit5->SetText(fValues.Fields.TIFF_ImageDescription);
    Edit6->SetText(fValues.Fields.TIFF_PageName);
    ShowNumber(Edit7, fValues.Fields.TIFF_PageNumber);
    ShowNumber(Edit8, fValues.Fields.TIFF_PageCount);
    ShowNumber(Edit2, fValues.Fields.TIFF_XPos);
    ShowNumber(Edit3, fValues.Fields.TIFF_YPos);
}

void TfIOPreviews::ApplyTIFFSimple()
{
    ComboBox16->SetItemIndex(CompToCombo(fValues.Fields.TIFF_Compression));
    // Filling this page can also alter the working values: a fax is brought to 1 bit in 1 sample
    // and JPEG to 8 bits in 3, the depths those compressions take on this page. It must happen
    // before the colours are worked out below, so that the list reflects the corrected depth.
    // Other compressions keep the depth they came with.
    if (IsFax(fValues.Fields.TIFF_Compression)) {
        fValues.Fields.BitsPerSample = 1;
        fValues.Fields.SamplesPerPixel = 1;
    } else if (fValues.Fields.TIFF_Compression == ioTIFF_JPEG) {
        fValues.Fields.BitsPerSample = 8;
        fValues.Fields.SamplesPerPixel = 3;
    }
    const int32_t colours = TIFFColoursOfDepth(fValues.Fields.BitsPerSample, fValues.Fields.SamplesPerPixel);
    // The result is an item of the full page's five; SimpleTIFFColoursOf translates it to the four
    // of this page.
    ComboBox17->SetItemIndex(SimpleTIFFColoursOf(
        TIFFColoursShown(colours, fValues.Fields.TIFF_PhotometIntepret, fValues.Fields.BitsPerSample)));
}

void TfIOPreviews::ApplyGIF()
{
    // Undoes the + 1 of the handlers: 8 bits select item 7, "256", and 1 bit selects item 0,
    // "B/W".
    ComboBox5->SetItemIndex(fValues.GIF_Bits - 1);
    ComboBox18->SetItemIndex(fValues.GIF_Bits - 1);
    ShowNumber(Edit9, fValues.Fields.GIF_ImageIndex);
    CheckBox4->SetChecked(fValues.Fields.GIF_Transparent);
    // The label and panel follow the check box, so a transparent colour can be picked only while
    // transparency is on. ComboBox5Click repeats this when the user toggles it, as the handlers
    // are quiet during filling.
    LabelTransparentColour->SetEnabled(fValues.Fields.GIF_Transparent);
    Panel3->SetEnabled(fValues.Fields.GIF_Transparent);
    Panel3->SetColor(TRGB2TColor(fValues.Fields.GIF_TranspColor));
    Panel4->SetColor(TRGB2TColor(fValues.Fields.GIF_Background));
    CheckBox5->SetChecked(fValues.Fields.GIF_Interlaced);
    ShowNumber(Edit10, fValues.Fields.GIF_XPos);
    ShowNumber(Edit11, fValues.Fields.GIF_YPos);
    ShowNumber(Edit12, fValues.Fields.GIF_DelayTime);
}

void TfIOPreviews::ApplyOthers()
{
    // Fills the active page alone; the others keep what they last showed until this runs again
    // with them active. Pages handled by the JPEG, TIFF and GIF methods fall to the default and
    // are left as they are.
    switch (ActivePage()) {
    case pgBMP:
        ComboBox6->SetItemIndex(fValues.Fields.BMP_Compression);
        ComboBox7->SetItemIndex(fValues.BMP_Colours);
        break;
    case pgPCX:
        ComboBox8->SetItemIndex(fValues.Fields.PCX_Compression);
        ComboBox9->SetItemIndex(fValues.PCX_Colours);
        break;
    case pgPNG:
        ComboBox10->SetItemIndex(fValues.PNG_Colours);
        CheckBox6->SetChecked(fValues.Fields.PNG_Interlaced);
        Panel1->SetColor(TRGB2TColor(fValues.Fields.PNG_Background));
        ComboBox11->SetItemIndex(fValues.Fields.PNG_Filter);
        ComboBox12->SetItemIndex(fValues.Fields.PNG_Compression);
        break;
    case pgTGA:
        ComboBox14->SetItemIndex(fValues.TGA_Colours);
        Panel5->SetColor(TRGB2TColor(fValues.Fields.TGA_Background));
        CheckBox1->SetChecked(fValues.Fields.TGA_Compressed);
        Edit13->SetText(fValues.Fields.TGA_ImageName);
        Edit14->SetText(fValues.Fields.TGA_Descriptor);
        break;
    case pgJ2000: {
        // Rounded and not cut off, because the product of a decimal fraction can land just below
        // the whole number: 69.9999 has to show as 70, not 69. The bar and the edit get the same
        // number.
        const int32_t rate = static_cast<int32_t>(std::lround(fValues.Fields.J2000_Rate * 1000));
        ShowNumber(Edit15, rate);
        TrackBar1->SetPosition(rate);
        ComboBox15->SetItemIndex(fValues.Fields.J2000_ColorSpace);
        break;
    }
    default:
        break;
    }
}

// JPEG and JPEG 2000 handlers -----------------------------------------------------------------------------------

void TfIOPreviews::TrackBar13Change()
{
    // The guard that each handler here starts with. fReady is false while controls are being set
    // by code, so that only the user's own changes reach the working values.
    if (!fReady)
        return;
    // The quality is read from the bar, not from the edit, so a typed number has to be put on the
    // bar first, as Edit22Change does. A list with nothing selected has index -1, which std::max
    // turns into its first item. When nothing differs the method stops here, and neither
    // EncodingChanged nor EnableApply is called.
    if (!TakeChanged(std::tie(fValues.Fields.JPEG_Quality, fValues.Fields.JPEG_ColorSpace,
                              fValues.Fields.JPEG_DCTMethod, fValues.Fields.JPEG_OptimalHuffman,
                              fValues.Fields.JPEG_Smooth, fValues.Fields.JPEG_Progressive),
                     std::make_tuple(TrackBar13->GetPosition(),
                                     static_cast<TIOJPEGColorspace>(std::max(ComboBox13->GetItemIndex(), 0)),
                                     static_cast<TIOJPEGDctMethod>(std::max(ComboBox1->GetItemIndex(), 0)),
                                     CheckBox2->GetChecked(), ParsedOr(*Edit23, 0), CheckBox3->GetChecked())))
        return;
    {
        // fReady is held false for this block because writing the edit fires its change handler,
        // which would otherwise set the bar and come back into this method.
        const qm::TValueScope<bool> quiet(fReady, false, fReady);
        ShowNumber(Edit22, fValues.Fields.JPEG_Quality);
    }
    EncodingChanged();
    EnableApply();
}

void TfIOPreviews::Edit22Change()
{
    if (!fReady)
        return;
    // Text that gives no number counts as 50, the middle of the range.
    TrackBar13->SetPosition(ParsedOr(*Edit22, 50));
    // Called directly because moving the bar reports nothing when the position stays the same, as
    // when the smoothing factor was edited. If the bar's own event has already taken the new
    // quality, this second call finds no difference and returns.
    TrackBar13Change();
}

void TfIOPreviews::TrackBar2Change()
{
    // The bar's position is compared with the same JPEG_Quality that the full page uses, so the
    // extra call made by Edit16Change ends here once the value has been taken.
    if (!fReady || TrackBar2->GetPosition() == fValues.Fields.JPEG_Quality)
        return;
    fValues.Fields.JPEG_Quality = TrackBar2->GetPosition();
    {
        const qm::TValueScope<bool> quiet(fReady, false, fReady);
        ShowNumber(Edit16, fValues.Fields.JPEG_Quality);
    }
    EncodingChanged();
    EnableApply();
}

void TfIOPreviews::Edit16Change()
{
    if (!fReady)
        return;
    TrackBar2->SetPosition(ParsedOr(*Edit16, 50));
    TrackBar2Change();
}

void TfIOPreviews::TrackBar1Change()
{
    if (!fReady)
        return;
    // The exact comparison with the stored rate below works because the same position divided by
    // 1000.0 gives the same double each time. A rate from elsewhere may lie between two positions:
    // 0.2504 shows as 250, and the next change on the page, even of the colour space alone, stores
    // 0.25.
    const double rate = TrackBar1->GetPosition() / 1000.0;
    const auto colourSpace = static_cast<TIOJ2000ColorSpace>(std::max(ComboBox15->GetItemIndex(), 0));
    if (rate == fValues.Fields.J2000_Rate && colourSpace == fValues.Fields.J2000_ColorSpace)
        return;
    fValues.Fields.J2000_Rate = rate;
    fValues.Fields.J2000_ColorSpace = colourSpace;
    {
        const qm::TValueScope<bool> quiet(fReady, false, fReady);
        // Shown in the edit's own unit, thousandths, with the handlers quiet so that Edit15Change
        // doesn't run for it.
        ShowNumber(Edit15, static_cast<int32_t>(std::lround(rate * 1000)));
    }
    EncodingChanged();
    EnableApply();
}

void TfIOPreviews::Edit15Change()
{
    if (!fReady)
        return;
    // Text that gives no number counts as 1000, a rate of 1. Nothing is stored here: moving the
    // bar fires TrackBar1Change, which takes the rate and writes the edit. The test leaves the bar
    // alone when the typed number is already the stored rate.
    const int32_t typed = ParsedOr(*Edit15, 1000);
    if (typed / 1000.0 != fValues.Fields.J2000_Rate)
        TrackBar1->SetPosition(typed);
}

// TIFF handlers ---------------------------------------------------------------------------------------------------

void TfIOPreviews::ComboBox2Click(TObject* Sender)
{
    if (!fReady)
        return;
    {
        // The first half only brings the two lists into agreement, with the handlers quiet so that
        // setting one list doesn't start this method again. The second half then reads the
        // controls and stores them.
        const qm::TValueScope<bool> quiet(fReady, false, fReady);
        const auto photometric = static_cast<TIOTIFFPhotometInterpret>(std::max(ComboBox3->GetItemIndex(), 0));
        const int32_t colours = ComboBox4->GetItemIndex();
        if (Sender == ComboBox3) {
            // The colours follow the photometric. Grey keeps B/W but turns any other item into
            // 256; RGB, CMYK and those after it take 16M; a palette takes 256. So going from RGB
            // at 16M to BLACKISZERO leaves 256 selected. TRANSPMASK meets none of the tests and
            // leaves the colours alone.
            if (IsGrey(photometric) && colours != tcBW)
                ComboBox4->SetItemIndex(tc256);
            else if (photometric == ioTIFF_RGB || photometric >= ioTIFF_CMYK)
                ComboBox4->SetItemIndex(tc16M);
            else if (photometric == ioTIFF_RGBPALETTE)
                ComboBox4->SetItemIndex(tc256);
        } else if (Sender == ComboBox4) {
            // The photometric follows the colours. B/W needs a grey one, and an existing
            // WHITEISZERO is kept. 16 colours switch to a palette even from grey, whereas 256 fit
            // both grey and palette, so only the other photometrics are changed: RGB with 256
            // chosen becomes RGBPALETTE.
            if (colours == tcBW && !IsGrey(photometric))
                ComboBox3->SetItemIndex(ioTIFF_BLACKISZERO);
            else if (colours == tc16)
                ComboBox3->SetItemIndex(ioTIFF_RGBPALETTE);
            else if (colours == tc256 && (photometric == ioTIFF_RGB || photometric > ioTIFF_RGBPALETTE))
                ComboBox3->SetItemIndex(ioTIFF_RGBPALETTE);
        }
    }
    const TIOTIFFCompression compression = ComboToComp(ComboBox2->GetItemIndex());
    // Read again from the list, since the block above may have changed it; the earlier variable of
    // the same name holds the choice before that adjustment.
    const auto photometric = static_cast<TIOTIFFPhotometInterpret>(std::max(ComboBox3->GetItemIndex(), 0));
    // Starts from the stored depth, which survives when the colour list has no selection because
    // the picture's depth has no item there. CMYK comes first, as its 4 samples can't be expressed
    // by an item of the colour list.
    TIOColourDepth depth{fValues.Fields.BitsPerSample, fValues.Fields.SamplesPerPixel};
    if (photometric == ioTIFF_CMYK)
        depth = {8, 4};
    else if (const int32_t colours = ComboBox4->GetItemIndex(); colours >= 0)
        depth = kTIFFColourDepths[static_cast<size_t>(colours)];
    // Compression, photometric and depth are the choices that can lead to EncodingChanged. The
    // index, positions, page numbers and texts below are stored without it, so typing a document
    // name enables Apply but doesn't count as a change of encoding.
    TakeTIFFEncoding(compression, photometric, depth);
    fValues.Fields.TIFF_ImageIndex = ParsedOr(*Edit1, 0);
    fValues.Fields.TIFF_XPos = ParsedOr(*Edit2, 0);
    fValues.Fields.TIFF_YPos = ParsedOr(*Edit3, 0);
    fValues.Fields.TIFF_PageNumber = ParsedOr(*Edit7, 0);
    fValues.Fields.TIFF_PageCount = ParsedOr(*Edit8, 0);
    fValues.Fields.TIFF_DocumentName = Edit4->GetText();
    fValues.Fields.TIFF_ImageDescription = Edit5->GetText();
    fValues.Fields.TIFF_PageName = Edit6->GetText();
    EnableApply();
}

void TfIOPreviews::ComboBox16Change(TObject* Sender)
{
    if (!fReady)
        return;
    TIOTIFFCompression compression = ComboToComp(ComboBox16->GetItemIndex());
    // Photometric and depth start from the stored values because this page has no control for the
    // one and may have no selection for the other. Choosing a compression that is neither fax nor
    // JPEG leaves both as they were.
    TIOTIFFPhotometInterpret photometric = fValues.Fields.TIFF_PhotometIntepret;
    TIOColourDepth depth{fValues.Fields.BitsPerSample, fValues.Fields.SamplesPerPixel};
    {
        const qm::TValueScope<bool> quiet(fReady, false, fReady);
        // A chosen compression brings its own colours: a fax forces two colours with BLACKISZERO,
        // and JPEG full colour with YCBCR. The locals are set along with the list because the
        // handlers are quiet and no second event will deliver them.
        if (Sender == ComboBox16 && IsFax(compression)) {
            ComboBox17->SetItemIndex(0);
            depth = {1, 1};
            photometric = ioTIFF_BLACKISZERO;
        } else if (Sender == ComboBox16 && compression == ioTIFF_JPEG) {
            ComboBox17->SetItemIndex(3);
            depth = {8, 3};
            photometric = ioTIFF_YCBCR;
        } else if (Sender == ComboBox17 && ComboBox17->GetItemIndex() >= 0) {
            depth = kTIFFSimpleColourDepths[static_cast<size_t>(ComboBox17->GetItemIndex())];
            // A fax takes one bit and JPEG full colour only: another depth is written uncompressed.
            if ((depth.Bits > 1 && IsFax(compression)) ||
                (compression == ioTIFF_JPEG && (depth.Bits != 8 || depth.Samples != 3))) {
                // When the user picks colours, the colours win and the compression gives way. With
                // G4 selected, a depth of 8 bits fails the fax test and the compression becomes
                // uncompressed; with JPEG, 8 bits in 3 samples pass and it stays. The list is set
                // too, so that it shows what was stored.
                compression = ioTIFF_UNCOMPRESSED;
                ComboBox16->SetItemIndex(CompToCombo(compression));
            }
        }
    }
    TakeTIFFEncoding(compression, photometric, depth);
    EnableApply();
}

// The common end of both TIFF pages. The four values are compared and taken together, so a choice
// that alters several of them, such as a fax setting compression, photometric and depth, leads to
// one call of EncodingChanged, made once all four are in place.
void TfIOPreviews::TakeTIFFEncoding(TIOTIFFCompression Compression, TIOTIFFPhotometInterpret Photometric,
                                    TIOColourDepth Depth)
{
    if (TakeChanged(std::tie(fValues.Fields.TIFF_Compression, fValues.Fields.TIFF_PhotometIntepret,
                             fValues.Fields.BitsPerSample, fValues.Fields.SamplesPerPixel),
                    std::make_tuple(Compression, Photometric, Depth.Bits, Depth.Samples)))
        EncodingChanged();
}

// GIF handlers ----------------------------------------------------------------------------------------------------

void TfIOPreviews::ComboBox5Click()
{
    if (!fReady)
        return;
    const int32_t bits = ComboBox5->GetItemIndex() + 1;
    const bool interlaced = CheckBox5->GetChecked();
    // Of this page's values, the bits and the interlacing count as encoding. Transparency, index,
    // position and delay are stored below without EncodingChanged, though EnableApply is called
    // either way.
    if (TakeChanged(std::tie(fValues.GIF_Bits, fValues.Fields.GIF_Interlaced), std::make_tuple(bits, interlaced)))
        EncodingChanged();
    fValues.Fields.GIF_Transparent = CheckBox4->GetChecked();
    LabelTransparentColour->SetEnabled(fValues.Fields.GIF_Transparent);
    Panel3->SetEnabled(fValues.Fields.GIF_Transparent);
    // An edit that gives no number, such as an emptied one, counts as 0 here and in the three
    // lines below.
    fValues.Fields.GIF_ImageIndex = ParsedOr(*Edit9, 0);
    fValues.Fields.GIF_XPos = ParsedOr(*Edit10, 0);
    fValues.Fields.GIF_YPos = ParsedOr(*Edit11, 0);
    fValues.Fields.GIF_DelayTime = ParsedOr(*Edit12, 0);
    EnableApply();
}

void TfIOPreviews::ComboBox18Change()
{
    if (!fReady)
        return;
    // The same index to bits rule as on the full page, and the same GIF_Bits field: item 3, "16",
    // becomes 4 bits. The other GIF options have no control here and keep their values.
    const int32_t bits = ComboBox18->GetItemIndex() + 1;
    if (TakeChanged(std::tie(fValues.GIF_Bits), std::make_tuple(bits)))
        EncodingChanged();
    EnableApply();
}

// BMP, PCX, PNG and Targa handlers ----------------------------------------------------------------------------------

void TfIOPreviews::ComboBox6Change()
{
    if (!fReady)
        return;
    const int32_t colours = ComboBox7->GetItemIndex();
    // Item 0 means uncompressed and any other index RLE, so the enum's own numbers aren't relied
    // on when reading, though ApplyOthers does select the item by the enum's value.
    const TIOBMPCompression compression = ComboBox6->GetItemIndex() != 0 ? ioBMP_RLE : ioBMP_UNCOMPRESSED;
    if (TakeChanged(std::tie(fValues.BMP_Colours, fValues.Fields.BMP_Compression),
                    std::make_tuple(colours, compression)))
        EncodingChanged();
    EnableApply();
}

void TfIOPreviews::ComboBox8Change()
{
    if (!fReady)
        return;
    const int32_t colours = ComboBox9->GetItemIndex();
    // The same reading of the two items as for BMP, but into PCX's own enum; the types must match
    // the field for TakeChanged to accept the tuple.
    const TIOPCXCompression compression = ComboBox8->GetItemIndex() != 0 ? ioPCX_RLE : ioPCX_UNCOMPRESSED;
    if (TakeChanged(std::tie(fValues.PCX_Colours, fValues.Fields.PCX_Compression),
                    std::make_tuple(colours, compression)))
        EncodingChanged();
    EnableApply();
}

void TfIOPreviews::ComboBox10Change()
{
    if (!fReady)
        return;
    const int32_t colours = ComboBox10->GetItemIndex();
    // With no selection the index is -1, which would be no valid filter or compression; it is
    // raised to 0, the item "None" in both lists.
    const auto filter = static_cast<TIOPNGFilter>(std::max(ComboBox11->GetItemIndex(), 0));
    const int32_t compression = std::max(ComboBox12->GetItemIndex(), 0);
    const bool interlaced = CheckBox6->GetChecked();
    if (TakeChanged(std::tie(fValues.PNG_Colours, fValues.Fields.PNG_Filter, fValues.Fields.PNG_Compression,
                             fValues.Fields.PNG_Interlaced),
                    std::make_tuple(colours, filter, compression, interlaced)))
        EncodingChanged();
    EnableApply();
}

void TfIOPreviews::ComboBox14Click()
{
    if (!fReady)
        return;
    const int32_t colours = ComboBox14->GetItemIndex();
    const bool compressed = CheckBox1->GetChecked();
    // Only the colours and the compression can lead to EncodingChanged. The two texts below are
    // stored at each call, so typing in them enables Apply without being treated as a new
    // encoding.
    if (TakeChanged(std::tie(fValues.TGA_Colours, fValues.Fields.TGA_Compressed), std::make_tuple(colours, compressed)))
        EncodingChanged();
    fValues.Fields.TGA_ImageName = Edit13->GetText();
    fValues.Fields.TGA_Descriptor = Edit14->GetText();
    EnableApply();
}
