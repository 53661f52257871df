/*
 * Drives the picture's colour values through one of two paths the host offers, a VMR-9 mixer or an
 * overlay colour control, and keeps named presets of them in the registry under that path's key.
 * Load must run first: it resets every bar to the design values, picks the path, records the
 * values it finds in initial_, and reads the preset names. Change and Defaults write to the
 * picture at once and set changed_ when the write succeeds. Cancel and Restore write initial_
 * back. StoreAtOk and the preset calls store the bar positions through WritePositions.
 */
#include "player/tools/ColorAdjust.h"

#include "common/Reghelp.h"
#include "player/tools/ToolHost.h"
#include "player/units/Colorpresets.h"
#include "player/units/Vmr9mixer.h"


namespace {

using P = TColorAdjust;

// Registry value names in Property order, used for the stored values and for presets.
const char* const kValueNames[P::kProperties] = {"Brightness", "Contrast", "Hue", "Saturation", "Gamma", "Sharpness"};
// The overlay flag of each property in Property order; on the overlay path a bar is enabled when
// the control reports its flag.
const DWORD kOverlayFlags[P::kProperties] = {media::DDCOLOR_BRIGHTNESS, media::DDCOLOR_CONTRAST, media::DDCOLOR_HUE,
                                             media::DDCOLOR_SATURATION, media::DDCOLOR_GAMMA,
                                             media::DDCOLOR_SHARPNESS};
// The form's design ranges and line sizes; the VMR-9 path replaces the first four.
const TColorAdjust::Bar kDesign[P::kProperties] = {
    {false, 0, 10000, 100, 0}, {false, 0, 20000, 200, 0}, {false, -180, 180, 3, 0},
    {false, 0, 20000, 200, 0}, {false, 1, 500, 5, 1},     {false, 0, 10, 1, 5}};
// The positions Defaults writes on the overlay path, and the ones ReadPreset gives there for
// values a preset lacks.
const std::array<int, P::kProperties> kOverlayDefaults = {750, 10000, 0, 10000, 1, 5};

// Maps a Property index onto its DDCOLORCONTROL member; any index other than the first five lands
// on sharpness.
LONG& Field(media::DDCOLORCONTROL& c, int p)
{
    switch (p) {
    case P::Brightness: return c.lBrightness;
    case P::Contrast: return c.lContrast;
    case P::Hue: return c.lHue;
    case P::Saturation: return c.lSaturation;
    case P::Gamma: return c.lGamma;
    default: return c.lSharpness;
    }
}

// Registry key names ignore case, so preset names are compared the same way.
bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

TColorAdjust::TColorAdjust(IToolHost& host) : host_(host)
{
    for (int p = 0; p < kProperties; ++p) bars_[p] = kDesign[p];
}

QString TColorAdjust::ColorKey() const
{
    return QString::fromLatin1(path_ == Path::Vmr9 ? kColorVmr9Key : kColorOverlayKey);
}

QString TColorAdjust::PresetKey(const QString& name) const { return ColorKey() + QLatin1Char('\\') + name; }

bool TColorAdjust::Load()
{
    // Every load starts over: no control, no path, design bars and sharpness hidden, so a failed
    // load leaves every bar disabled.
    changed_ = false;
    control_.reset();
    path_ = Path::None;
    for (int p = 0; p < kProperties; ++p) bars_[p] = kDesign[p];
    sharpShown_ = false;

    // When a mixer exists, valid or not, only the VMR-9 path is tried; an invalid mixer leaves the
    // path None.
    if (CVMR9MIXER* mixer = host_.Vmr9Mixer()) {
        if (mixer->valid) LoadVmr9();
    } else {
        media::DDCOLORCONTROL c{};
        c.dwSize = sizeof(c);
        std::shared_ptr<media::ColorControl> control = host_.ColorControl();
        // The host's control is tried first; if it is missing or its read fails, the surface
        // control is asked, and c is cleared again before that read.
        if (!control || control->GetColorControls(&c) != S_OK) {
            control.reset();
            if (SUCCEEDED(host_.GetSurfaceColorControl(&control)) && control) {
                c = {};
                c.dwSize = sizeof(c);
                if (control->GetColorControls(&c) != S_OK) control.reset();
            }
        }
        // control_ is set only here and only after a read succeeded.
        if (control) {
            control_ = std::move(control);
            LoadOverlay(c);
        }
    }
    presets_.clear();
    if (path_ == Path::None) return false;
    // Preset names come from the SetNames value under the chosen path's key.
    presets_ = SplitPresetNames(ReadPresetSetNames(ColorKey().toLatin1().constData()));
    return true;
}

bool TColorAdjust::LoadOverlay(const media::DDCOLORCONTROL& c)
{
    path_ = Path::Overlay;
    // sharpShown_ follows the control's sharpness flag; Defaults, Cancel, Restore and
    // WritePositions test it rather than the bar.
    sharpShown_ = (c.dwFlags & media::DDCOLOR_SHARPNESS) != 0;
    media::DDCOLORCONTROL values = c;
    for (int p = 0; p < kProperties; ++p) {
        bars_[p].enabled = (c.dwFlags & kOverlayFlags[p]) != 0;
        // A hidden sharpness keeps its design position of 5 and gets no initial value.
        if (p == Sharpness && !sharpShown_) continue;
        bars_[p].position = static_cast<int>(Field(values, p));
        initial_[p] = bars_[p].position;
    }
    return true;
}

void TColorAdjust::LoadVmr9()
{
    CVMR9MIXER* mixer = host_.Vmr9Mixer();
    path_ = Path::Vmr9;
    for (int p = 0; p < CVMR9MIXER::kProperties; ++p) {
        Bar& b = bars_[p];
        // A bar is enabled only when both the mixer's flags and its range allow it; bars past
        // CVMR9MIXER::kProperties keep their design values.
        b.enabled = (mixer->current.dwFlags & CVMR9MIXER::Flag(p)) != 0 && mixer->hasRange[p];
        if (!b.enabled) continue;
        b.max = mixer->max[p];
        b.min = mixer->min[p];
        // The line size becomes a hundredth of a range over 100: min 0, max 10000 gives 100; a
        // smaller range keeps the design line size.
        if (b.max - b.min > 100) b.lineSize = (b.max - b.min) / 100;
        b.position = mixer->value[p];
        initial_[p] = b.position;
    }
    // Gamma stays off on this path whatever the loop set.
    bars_[Gamma].enabled = false;
}

bool TColorAdjust::WriteOverlay(DWORD flags, const std::array<int, kProperties>& values)
{
    if (!control_) return false;
    media::DDCOLORCONTROL c{};
    c.dwSize = sizeof(c);
    c.dwFlags = flags;
    // values fills every member, but flags selects which ones the control is asked to set.
    for (int p = 0; p < kProperties; ++p) Field(c, p) = values[p];
    return control_->SetColorControls(&c) == S_OK;
}

bool TColorAdjust::WriteVmr9(const std::array<int, kProperties>& positions, const std::array<bool, 4>& useDefault)
{
    CVMR9MIXER* mixer = host_.Vmr9Mixer();
    if (!mixer) return false;
    // Starting from the mixer's current values keeps the disabled bars' values as they are.
    media::VMR9ProcAmpControl amp = mixer->current;
    for (int p = 0; p < CVMR9MIXER::kProperties; ++p) {
        if (!bars_[p].enabled) continue;
        CVMR9MIXER::Field(amp, p) =
            useDefault[p] ? mixer->default_[p] : static_cast<float>(positions[p]) * mixer->step[p];
    }
    return SUCCEEDED(mixer->ApplyProcAmp(amp));
}

void TColorAdjust::Change(int property, int position)
{
    bars_[property].position = position;
    if (path_ == Path::Overlay) {
        // Only the moved property carries a value, and only its flag is sent.
        std::array<int, kProperties> values{};
        values[property] = position;
        if (WriteOverlay(kOverlayFlags[property], values)) changed_ = true;
    } else if (path_ == Path::Vmr9 && property < CVMR9MIXER::kProperties) {
        CVMR9MIXER* mixer = host_.Vmr9Mixer();
        if (!mixer) return;
        media::VMR9ProcAmpControl amp = mixer->current;
        CVMR9MIXER::Field(amp, property) = static_cast<float>(position) * mixer->step[property];
        if (SUCCEEDED(mixer->ApplyProcAmp(amp))) changed_ = true;
    }
}

void TColorAdjust::Defaults()
{
    if (path_ == Path::Overlay) {
        DWORD flags = 0;
        // The loop stops before Sharpness, whose flag depends on sharpShown_ rather than on the
        // bar.
        for (int p = 0; p < Sharpness; ++p) {
            if (!bars_[p].enabled) continue;
            flags |= kOverlayFlags[p];
            bars_[p].position = kOverlayDefaults[p];
        }
        if (sharpShown_) {
            flags |= media::DDCOLOR_SHARPNESS;
            bars_[Sharpness].position = kOverlayDefaults[Sharpness];
        }
        // OK stores what the picture shows, so a default written counts as a change.
        if (WriteOverlay(flags, kOverlayDefaults)) changed_ = true;
    } else if (path_ == Path::Vmr9) {
        CVMR9MIXER* mixer = host_.Vmr9Mixer();
        for (int p = 0; p < CVMR9MIXER::kProperties; ++p) {
            // The bar shows the default in steps, truncated toward zero: a default of 1.0 with a
            // step of 0.01 gives 100.
            if (bars_[p].enabled) bars_[p].position = static_cast<int>(mixer->default_[p] / mixer->step[p]);
        }
        // The positions are ignored here because every useDefault is true.
        if (WriteVmr9({}, {true, true, true, true})) changed_ = true;
    }
}

void TColorAdjust::Cancel()
{
    if (path_ == Path::Overlay) {
        DWORD flags = 0;
        for (int p = 0; p < Sharpness; ++p) flags |= bars_[p].enabled ? kOverlayFlags[p] : 0;
        if (sharpShown_) flags |= media::DDCOLOR_SHARPNESS;
        // The write's result is not checked: changed_ is cleared either way.
        WriteOverlay(flags, initial_);
    } else if (path_ == Path::Vmr9) {
        // An empty useDefault sends each enabled bar's initial position times its step.
        WriteVmr9(initial_, {});
    }
    changed_ = false;
}

void TColorAdjust::Restore()
{
    Cancel();
    for (int p = 0; p < kProperties; ++p) {
        // Only bars that got an initial value in Load take it back.
        if (bars_[p].enabled || (p == Sharpness && sharpShown_)) bars_[p].position = initial_[p];
    }
}

void TColorAdjust::WritePositions(const QString& keyPath, bool createKey) const
{
    const QByteArray path = keyPath.toUtf8();
    // createKey decides whether a missing key is made or the write is skipped.
    const RegKey key = createKey ? RegKey::Create(HKEY_CURRENT_USER, path.constData(), KEY_WRITE)
                                 : RegKey::Open(HKEY_CURRENT_USER, path.constData(), KEY_WRITE);
    if (!key) return;
    // The overlay path stores Brightness through Gamma, plus Sharpness when shown; the VMR-9 path
    // stores only the first four.
    const int count = path_ == Path::Overlay ? (sharpShown_ ? kProperties : Sharpness) : Gamma;
    for (int p = 0; p < count; ++p)
        RegWriteDword(key.get(), kValueNames[p], static_cast<DWORD>(bars_[p].position));
}

void TColorAdjust::StoreAtOk()
{
    // The VMR-9 values are stored by the mixer when the renderer goes.
    if (path_ != Path::Overlay || !changed_) return;
    WritePositions(QString::fromLatin1(kColorOverlayKey), true);
    host_.SetColorApplied();
}

bool TColorAdjust::WriteSetNames() const
{
    QString names;
    // Each name is followed by ';', which is why names may not contain one: two presets give
    // "A;B;".
    for (const QString& name : presets_) names += name + QLatin1Char(';');
    const RegKey key = RegKey::Open(HKEY_CURRENT_USER, ColorKey().toLatin1().constData(), KEY_WRITE);
    return key && RegWriteString(key.get(), "SetNames", names);
}

TColorAdjust::NameAnswer TColorAdjust::SavePreset(const QString& name, int renameIndex)
{
    if (path_ == Path::None) return NameAnswer::Failed;
    if (name.contains(QLatin1Char(';'))) return NameAnswer::Semicolon;
    // "\" would name a key further down.
    if (name.contains(QLatin1Char('\\'))) return NameAnswer::Backslash;
    // An index outside the list makes this a new preset rather than a rename.
    const bool rename = renameIndex >= 0 && renameIndex < presets_.size();
    const QString oldName = rename ? presets_[renameIndex] : QString();
    if (rename && name == oldName) return NameAnswer::Unchanged;
    // Key names are compared without regard to case: "Movie" is the key of
    // "movie", so a name another preset holds in other letters is taken too,
    // or the two would share one key and overwrite each other's values.
    for (int i = 0; i < presets_.size(); ++i) {
        // The preset being renamed does not count against its own new name.
        if (SameName(presets_[i], name) && !(rename && i == renameIndex)) return NameAnswer::Taken;
    }
    // A change of case only renames the key in place: deleting the old name
    // would delete the new one.
    const bool inPlace = rename && SameName(name, oldName);
    // The new key is made first, so a failure leaves the list and the old key untouched.
    const RegKey sub = RegKey::Create(HKEY_CURRENT_USER, PresetKey(name).toUtf8().constData(), KEY_WRITE);
    if (!sub) return NameAnswer::Failed;
    // New or renamed, the preset holds what the bars show now.
    WritePositions(PresetKey(name), false);
    if (rename)
        presets_[renameIndex] = name;
    else
        presets_.append(name);
    const RegKey key = RegKey::Open(HKEY_CURRENT_USER, ColorKey().toLatin1().constData(), KEY_WRITE);
    if (key) {
        // The old key goes only when the rename changes more than case; SetNames is then rewritten
        // from the updated list.
        if (rename && !inPlace) RegDeleteKey(key.get(), oldName.toUtf8().constData());
        WriteSetNames();
    }
    presetsChanged_ = true;
    return NameAnswer::Saved;
}

void TColorAdjust::OverwritePreset(int index)
{
    if (index < 0 || index >= presets_.size()) return;
    WritePositions(PresetKey(presets_[index]), false);
    presetsChanged_ = true;
}

void TColorAdjust::DeletePreset(int index)
{
    if (index < 0 || index >= presets_.size()) return;
    // The name leaves the list before the key is opened, so it is gone from the list even when the
    // open or the delete fails.
    const QString name = presets_.takeAt(index);
    const RegKey key = RegKey::Open(HKEY_CURRENT_USER, ColorKey().toLatin1().constData(), KEY_WRITE);
    if (!key) return;
    // The stored names change only with the key: a name whose key is gone
    // already leaves this list but stays in SetNames.
    if (RegDeleteKey(key.get(), name.toUtf8().constData()) != ERROR_SUCCESS) return;
    if (WriteSetNames()) presetsChanged_ = true;
}

std::array<std::optional<int>, TColorAdjust::kProperties> TColorAdjust::ReadPreset(int index) const
{
    std::array<std::optional<int>, kProperties> values;
    if (index < 0 || index >= presets_.size()) return values;
    const RegKey key = RegKey::Open(HKEY_CURRENT_USER, PresetKey(presets_[index]).toUtf8().constData(), KEY_READ);
    if (!key) return values;
    // kMissing is the default RegReadDword returns for an absent value, so getting it back marks a
    // value as not stored.
    constexpr DWORD kMissing = 0x80000000u;
    for (int p = 0; p < kProperties; ++p) {
        // Only values a bar can show are returned; the VMR-9 path skips gamma and sharpness.
        if (!bars_[p].enabled && !(p == Sharpness && sharpShown_)) continue;
        if (path_ == Path::Vmr9 && p >= Gamma) continue;
        const DWORD stored = RegReadDword(key.get(), kValueNames[p], kMissing);
        if (stored != kMissing)
            values[p] = static_cast<int>(static_cast<LONG>(stored));
        else if (path_ == Path::Overlay)
            values[p] = kOverlayDefaults[p];
        // On the VMR-9 path the overlay defaults are no renderer steps: the bar stays.
    }
    return values;
}
