/*
 * Writes captured pictures as 24-bit BMP or as JPEG through QSaveFile, so the target is replaced
 * only once the write is complete. Both formats first convert the picture to blue-green-red byte
 * order. The JPEG path drives libjpeg with an error manager that longjmps back to CompressJpeg and
 * a destination manager that writes buffers to the QIODevice. NumberedName and SaveBaseName derive
 * file names.
 */
#include "player/tools/PictureFiles.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <csetjmp>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace capture {

namespace {

QImage AsBgr(const QImage& picture)
{
    // BGR because a BMP stores blue first and libjpeg is told JCS_EXT_BGR. The conversion is
    // skipped when the format already matches.
    return picture.format() == QImage::Format_BGR888 ? picture : picture.convertToFormat(QImage::Format_BGR888);
}

// BMP header fields are little-endian.
void PutLe16(std::vector<uchar>& out, size_t at, quint16 v)
{
    out[at] = uchar(v);
    out[at + 1] = uchar(v >> 8);
}

void PutLe32(std::vector<uchar>& out, size_t at, quint32 v)
{
    for (int i = 0; i < 4; ++i) out[at + i] = uchar(v >> (8 * i));
}

// libjpeg calls error_exit on any error and must not return into it:
// we jump back to the writer, which fails instead of ending the program.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void OnJpegError(j_common_ptr info)
{
    // err points to the manager, which is JpegError's first member, so the cast reaches the jump
    // buffer.
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1);
}

// libjpeg's messages and warnings are silenced.
void NoJpegMessage(j_common_ptr) {}

// libjpeg's output goes to a device a buffer at a time; a write that fails
// is libjpeg's error, so the compression stops at once.
struct DeviceDestination {
    jpeg_destination_mgr manager;
    QIODevice* device;
    JOCTET buffer[16384];
};

DeviceDestination* DestinationOf(j_compress_ptr info) { return reinterpret_cast<DeviceDestination*>(info->dest); }

void StartDestination(j_compress_ptr info)
{
    DeviceDestination* d = DestinationOf(info);
    d->manager.next_output_byte = d->buffer;
    d->manager.free_in_buffer = sizeof(d->buffer);
}

void WriteOut(j_compress_ptr info, size_t bytes)
{
    DeviceDestination* d = DestinationOf(info);
    if (d->device->write(reinterpret_cast<const char*>(d->buffer), qint64(bytes)) != qint64(bytes))
        ERREXIT(info, JERR_FILE_WRITE);
}

boolean EmptyDestination(j_compress_ptr info)
{
    // A full buffer is written whole and then reset for libjpeg to fill again.
    WriteOut(info, sizeof(DestinationOf(info)->buffer));
    StartDestination(info);
    return TRUE;
}

void EndDestination(j_compress_ptr info)
{
    DeviceDestination* d = DestinationOf(info);
    // At the end, only the filled part of the buffer is written.
    WriteOut(info, sizeof(d->buffer) - d->manager.free_in_buffer);
}

// The compression itself; everything it touches lives in the caller's frame
// or is plain data here, so a jump out of libjpeg leaves nothing to destroy.
bool CompressJpeg(const QImage& bgr, QIODevice* device, int quality)
{
    jpeg_compress_struct info;
    JpegError error;
    DeviceDestination destination;
    destination.device = device;
    destination.manager.init_destination = StartDestination;
    destination.manager.empty_output_buffer = EmptyDestination;
    destination.manager.term_destination = EndDestination;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    error.manager.output_message = NoJpegMessage;
    // setjmp returns nonzero when OnJpegError jumps back; destroying the compressor releases
    // libjpeg's memory.
    if (setjmp(error.back)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    info.dest = &destination.manager;
    info.image_width = JDIMENSION(bgr.width());
    info.image_height = JDIMENSION(bgr.height());
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    // TRUE asks libjpeg for baseline-compatible quantization tables.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg takes a non-const row pointer.
        JSAMPROW row = const_cast<JSAMPROW>(bgr.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

QString NumberedName(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot inside a folder name is not an extension. Example: "/shots/a.jpg" tries
    // "/shots/a(001).jpg", then "(002)", and so on until a name is free.
    const bool hasExtension = dot > slash;
    const QString base = hasExtension ? path.left(dot) : path;
    const QString ext = hasExtension ? path.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString name = base + QStringLiteral("(%1)").arg(n, 3, 10, QLatin1Char('0')) + ext;
        if (!QFileInfo::exists(name)) return name;
    }
}

QString SaveBaseName(const QString& entryPath)
{
    QString name = entryPath.mid(entryPath.lastIndexOf(QLatin1Char('/')) + 1);
    // Only the last extension goes. Example: "/music/live.set.mp3" gives "live.set", and ".hidden"
    // gives an empty name and so "capture".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control) c = QLatin1Char('_');
    return name.isEmpty() ? QStringLiteral("capture") : name;
}

bool WriteBmp(const QImage& picture, const QString& path)
{
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return false;
    const QImage bgr = AsBgr(picture);
    // Rows are padded to 4 bytes. Example: a width of 5 gives 15 bytes, stored as 16.
    const quint32 stride = (quint32(bgr.width()) * 3 + 3) & ~3u;
    const quint32 imageSize = stride * quint32(bgr.height());
    // 54 bytes are the 14-byte file header plus the 40-byte info header. The pixels start at
    // offset 54, and the fields left zero mean no compression.
    std::vector<uchar> header(54, 0);
    header[0] = 'B';
    header[1] = 'M';
    PutLe32(header, 2, 54 + imageSize);
    PutLe32(header, 10, 54);
    PutLe32(header, 14, 40);
    PutLe32(header, 18, quint32(bgr.width()));
    PutLe32(header, 22, quint32(bgr.height()));   // positive: bottom-up
    PutLe16(header, 26, 1);
    PutLe16(header, 28, 24);
    PutLe32(header, 34, imageSize);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(reinterpret_cast<const char*>(header.data()), qint64(header.size()));
    // The zeroed buffer makes the padding bytes zero. Rows go bottom first, to match the positive
    // height.
    std::vector<char> row(stride, 0);
    for (int y = bgr.height() - 1; y >= 0; --y) {
        std::copy_n(reinterpret_cast<const char*>(bgr.constScanLine(y)), bgr.width() * 3, row.begin());
        file.write(row.data(), qint64(stride));
    }
    // QSaveFile's commit fails when a write failed, leaving the old target as it was.
    return file.commit();
}

bool WriteJpeg(const QImage& picture, const QString& path, int quality)
{
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return false;
    const QImage bgr = AsBgr(picture);
    // As the bitmap: written beside the target and renamed over it only when
    // whole, so a failed write leaves an older picture of that name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Example: a quality of 0 becomes 1, and 150 becomes 100.
    if (!CompressJpeg(bgr, &file, std::clamp(quality, 1, 100))) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool WritePictureFile(const QImage& picture, const QString& path, int quality)
{
    // Lower-cased, so "shot.JPEG" is written as JPEG. Any other extension gives false and writes
    // nothing.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("bmp")) return WriteBmp(picture, path);
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return WriteJpeg(picture, path, quality);
    return false;
}

}  // namespace capture
