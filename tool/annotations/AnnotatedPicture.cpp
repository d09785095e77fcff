/*
 * Combines a slide image with the ink drawn on it, paints empty board backgrounds, and converts
 * such pixel buffers to and from PNG. Pixels are 32 bits each with premultiplied alpha, in rows
 * without padding, and GDI+ works directly on that memory. GDI+ must be running before most of
 * these functions are called. Failures are not thrown: an empty result or no value reports them.
 */
#include "tool/annotations/AnnotatedPicture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "common/Paint.h"
#include "common/WinHandles.h"

namespace tpt {

namespace {

// The bitmap borrows the pixel memory and does not copy it. The buffer must outlive it and must
// not be resized meanwhile. Drawing on the bitmap writes into the buffer despite the const
// parameter.
std::unique_ptr<Gdiplus::Bitmap> WrapPixels(const Pixels& pixels) {
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(
        pixels.width, pixels.height, pixels.width * 4, PixelFormat32bppPARGB,
        reinterpret_cast<BYTE*>(const_cast<uint32_t*>(pixels.argb.data())));
    if (bitmap->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    return bitmap;
}

// Equal sizes are copied without resampling. If either bitmap cannot be made, the target keeps its
// content, so a composed picture then shows the ink alone.
void StretchSlide(const Pixels& slide, Pixels& target) {
    if (slide.width == target.width && slide.height == target.height) {
        target.argb = slide.argb;
        return;
    }
    std::unique_ptr<Gdiplus::Bitmap> source = WrapPixels(slide);
    std::unique_ptr<Gdiplus::Bitmap> canvas = WrapPixels(target);
    if (!source || !canvas)
        return;
    Gdiplus::Graphics graphics(canvas.get());
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    // Edge pixels sample their mirror image, not the transparent outside.
    Gdiplus::ImageAttributes edges;
    edges.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    graphics.DrawImage(source.get(), Gdiplus::Rect(0, 0, target.width, target.height), 0, 0,
                       slide.width, slide.height, Gdiplus::UnitPixel, &edges);
}

}  // namespace

Pixels BoardGroundPixels(const BoardLook& look, int w, int h) {
    Pixels out;
    if (w <= 0 || h <= 0)
        return out;
    try {
        out.argb.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    } catch (const std::bad_alloc&) {
        return out;
    }
    // The size is set only after the memory exists, so a failed allocation returns an empty
    // picture and not a size without pixels.
    out.width = w;
    out.height = h;
    std::unique_ptr<Gdiplus::Bitmap> bitmap = WrapPixels(out);
    if (!bitmap)
        return Pixels{};
    Gdiplus::Graphics graphics(bitmap.get());
    PaintBoard(graphics, look, w, h);
    // GDI+ may hold drawing back; the synchronous flush makes sure the pixels are complete before
    // they are returned.
    graphics.Flush(Gdiplus::FlushIntentionSync);
    return out;
}

// The canvas size of the ink decides the size of the result, and the slide is stretched to it.
// Without a slide the ink lies on transparent ground.
Pixels ComposeAnnotatedSlide(const Pixels* slide, const PageInk& ink) {
    Pixels out;
    if (ink.canvasWidth <= 0 || ink.canvasHeight <= 0)
        return out;
    try {
        out.argb.assign(
            static_cast<size_t>(ink.canvasWidth) * static_cast<size_t>(ink.canvasHeight), 0);
    } catch (const std::bad_alloc&) {
        return out;
    }
    out.width = ink.canvasWidth;
    out.height = ink.canvasHeight;
    if (slide && !slide->Empty())
        StretchSlide(*slide, out);
    // Clips the ink to the canvas, its area and its stored pixels. With left -10, 100 ink columns
    // and a canvas 80 wide, x runs from 0 to 79. An area wholly outside gives an empty loop.
    const LONG left = std::max(0L, ink.area.left);
    const LONG top = std::max(0L, ink.area.top);
    const LONG right =
        std::min<LONG>({ink.canvasWidth, ink.area.right, ink.area.left + ink.pixels.width});
    const LONG bottom =
        std::min<LONG>({ink.canvasHeight, ink.area.bottom, ink.area.top + ink.pixels.height});
    for (LONG y = top; y < bottom; ++y) {
        // Shifted by the area's left edge, so that canvas x can index the ink row. With the area
        // at (100, 50), canvas point (103, 52) reads ink row 2, column 3.
        const uint32_t* from = ink.pixels.argb.data() +
                               static_cast<size_t>(y - ink.area.top) * ink.pixels.width -
                               ink.area.left;
        uint32_t* to = out.argb.data() + static_cast<size_t>(y) * out.width;
        for (LONG x = left; x < right; ++x)
            to[x] = PremultipliedOver(from[x], to[x]);
    }
    return out;
}

std::vector<uint8_t> EncodePng(const Pixels& pixels) {
    std::vector<uint8_t> bytes;
    CLSID png{};
    if (pixels.Empty() || !FindPngEncoder(png))
        return bytes;
    std::unique_ptr<Gdiplus::Bitmap> bitmap = WrapPixels(pixels);
    ComPtr<IStream> stream;
    // TRUE lets the stream free its memory on release, so the bytes have to be copied out while
    // the stream lives.
    if (!bitmap || FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, stream.put())))
        return bytes;
    if (bitmap->Save(stream.get(), &png, nullptr) != Gdiplus::Ok)
        return bytes;
    HGLOBAL memory = nullptr;
    if (FAILED(::GetHGlobalFromStream(stream.get(), &memory)))
        return bytes;
    STATSTG stat{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)))
        return bytes;
    const void* data = ::GlobalLock(memory);
    if (!data)
        return bytes;
    try {
        // The length comes from the stream, because the memory block behind it can be larger than
        // what was written.
        bytes.assign(static_cast<const uint8_t*>(data),
                     static_cast<const uint8_t*>(data) + stat.cbSize.QuadPart);
    } catch (const std::bad_alloc&) {
        bytes.clear();
    }
    ::GlobalUnlock(memory);
    return bytes;
}

std::optional<Pixels> DecodePng(std::span<const uint8_t> png) {
    if (png.empty())
        return std::nullopt;
    ComPtr<IStream> stream;
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, stream.put())))
        return std::nullopt;
    ULONG written = 0;
    if (FAILED(stream->Write(png.data(), static_cast<ULONG>(png.size()), &written)) ||
        written != png.size())
        return std::nullopt;
    const LARGE_INTEGER start{};
    // Writing left the position at the end; the decoder has to start reading at the first byte.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    Gdiplus::Bitmap decoded(stream.get());
    if (decoded.GetLastStatus() != Gdiplus::Ok)
        return std::nullopt;
    Pixels pixels;
    pixels.width = static_cast<int>(decoded.GetWidth());
    pixels.height = static_cast<int>(decoded.GetHeight());
    if (pixels.Empty())
        return std::nullopt;
    try {
        pixels.argb.resize(static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    Gdiplus::BitmapData data{};
    data.Width = static_cast<UINT>(pixels.width);
    data.Height = static_cast<UINT>(pixels.height);
    data.Stride = pixels.width * 4;
    data.PixelFormat = PixelFormat32bppPARGB;
    data.Scan0 = pixels.argb.data();
    Gdiplus::Rect all(0, 0, pixels.width, pixels.height);
    // With the user buffer flag GDI+ converts the image straight into pixels.argb, using the
    // stride and format given above. No second copy is needed.
    if (decoded.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                         PixelFormat32bppPARGB, &data) != Gdiplus::Ok)
        return std::nullopt;
    decoded.UnlockBits(&data);
    return pixels;
}

}  // namespace tpt
