/*
 * Draws a 24 by 24 tool bar icon in code: a clear image is painted through a graphics context,
 * then turned into a bitmap. The cases start from a common dark pen and change pen and brush as
 * their shape needs.
 */
#include "app/ToolIcons.h"

#include <algorithm>
#include <memory>
#include <wx/brush.h>
#include <wx/pen.h>
#include <wx/graphics.h>
#include <wx/image.h>

namespace {
constexpr int kSize = 24;
}

wxBitmap DrawToolIcon(ToolIcon icon) {
    wxImage image(kSize, kSize);
    // InitAlpha makes the pixels opaque, so the clearing fill has to come after it.
    image.InitAlpha();
    std::fill_n(image.GetAlpha(), kSize * kSize, 0);  // transparent, so the tool bar's own colour shows
    {
        // The context may write its drawing to the image only when destroyed, so this block must
        // end before the image is made into a bitmap.
        const std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        // With no context the icon is blank and fully transparent, but still a 24 by 24 bitmap.
        if (!gc) return wxBitmap(image);
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        const wxColour ink(40, 40, 40), paint(30, 120, 220);
        gc->SetPen(wxPen(ink, 2));
        switch (icon) {
        case ToolIcon::Select: {  // an arrow pointer
            wxGraphicsPath arrow = gc->CreatePath();
            arrow.MoveToPoint(6, 3);
            arrow.AddLineToPoint(6, 19);
            arrow.AddLineToPoint(10, 15);
            arrow.AddLineToPoint(13, 21);
            arrow.AddLineToPoint(16, 20);
            arrow.AddLineToPoint(13, 14);
            arrow.AddLineToPoint(18, 14);
            // Joins the last point (18, 14) back to (6, 3), which draws the pointer's slanted
            // edge.
            arrow.CloseSubpath();
            gc->SetBrush(wxBrush(*wxWHITE));
            gc->DrawPath(arrow);
            break;
        }
        case ToolIcon::Brush:  // a handle and a loaded tip
            gc->SetPen(wxPen(ink, 3));
            gc->StrokeLine(20, 3, 11, 12);
            gc->SetPen(wxPen(paint, 1));
            gc->SetBrush(wxBrush(paint));
            gc->DrawEllipse(4, 12, 9, 9);
            break;
        case ToolIcon::Rectangle: {  // a dashed frame
            wxPen dashed(ink, 2, wxPENSTYLE_SHORT_DASH);
            gc->SetPen(dashed);
            // DrawRectangle also fills with the current brush; this one leaves the inside clear.
            gc->SetBrush(*wxTRANSPARENT_BRUSH);
            gc->DrawRectangle(3, 5, 18, 14);
            break;
        }
        case ToolIcon::Fill: {  // a tipped bucket and a drop
            wxGraphicsPath bucket = gc->CreatePath();
            bucket.MoveToPoint(4, 10);
            bucket.AddLineToPoint(12, 3);
            bucket.AddLineToPoint(20, 11);
            bucket.AddLineToPoint(12, 19);
            bucket.CloseSubpath();
            gc->SetBrush(wxBrush(*wxWHITE));
            gc->DrawPath(bucket);
            gc->SetPen(wxPen(paint, 1));
            gc->SetBrush(wxBrush(paint));
            gc->DrawEllipse(17, 15, 5, 7);
            break;
        }
        case ToolIcon::Grid:  // cell lines
            gc->SetPen(wxPen(ink, 1));
            // The lines fall at 3, 9, 15 and 21, giving three 6-pixel cells each way.
            for (int i = 0; i < 4; ++i) {
                gc->StrokeLine(3 + 6 * i, 3, 3 + 6 * i, 21);
                gc->StrokeLine(3, 3 + 6 * i, 21, 3 + 6 * i);
            }
            break;
        }
    }
    return wxBitmap(image);
}
