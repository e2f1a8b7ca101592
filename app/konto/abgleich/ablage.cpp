// "abgleich.json": a reader that builds the state straight from the parser's events (a state of ten thousand
// snippets is read at every start), the compact writer in fixed member order, and the durable replacement
// through "abgleich.json.neu".
#include "app/konto/abgleich/ablage.hpp"

#include <charconv>
#include <limits>
#include <system_error>
#include <utility>

#include "kern/betriebsfehler.hpp"
#include "kern/dateien.hpp"
#include "kern/json.hpp"
#include "kern/unicode.hpp"

namespace kerbo::app {
namespace {

constexpr std::string_view dateiname = "abgleich.json";

// Where a member's value goes. Records of the three kinds share their field names.
enum class Feld : std::uint8_t {
    fremd,  // a name of no meaning here: its value is skipped, whatever it is
    konto_adresse,
    bestaetigt,
    folge,
    gruppen,
    bausteine,
    konflikte,
    offen,
    basisordner,
    ordnername,  // the value of an id in "gruppen"
    stand,       // the value of an id in "bausteine"
    gruppe_id,
    dateiname,
    nummer,
    pruefwert,
    hash,
    id,
    pfad,
    code,
};

enum class Ort : std::uint8_t { wurzel, gruppen, bausteine, stand, konflikte, konflikt, offene, offen };

struct Name {
    std::string_view text;
    Feld feld;
};

constexpr Name wurzel_namen[] = {
    {"konto_adresse", Feld::konto_adresse},
    {"bestaetigt", Feld::bestaetigt},
    {"folge", Feld::folge},
    {"gruppen", Feld::gruppen},
    {"bausteine", Feld::bausteine},
    {"konflikte", Feld::konflikte},
    {"offen", Feld::offen},
    {"basisordner", Feld::basisordner},
};
constexpr Name stand_namen[] = {
    {"gruppe_id", Feld::gruppe_id}, {"dateiname", Feld::dateiname}, {"nummer", Feld::nummer},
    {"pruefwert", Feld::pruefwert}, {"hash", Feld::hash},
};
constexpr Name konflikt_namen[] = {
    {"id", Feld::id}, {"gruppe_id", Feld::gruppe_id}, {"dateiname", Feld::dateiname}, {"nummer", Feld::nummer}};
constexpr Name offen_namen[] = {{"pfad", Feld::pfad}, {"code", Feld::code}};

// The reading rules as parse events: members in any order, names compared exactly, other names skipped with
// their whole value, a name repeated in the root object or in one record refused, a repeated id in the maps
// replacing the earlier one, strict types.
class Leser {
  public:
    using Json = kern::Json;

    bool null() {
        if (ueberspringen_ > 0 || feld_ == Feld::fremd) return wert_im_objekt();
        if (!wert_im_objekt()) return false;
        if (feld_ == Feld::konto_adresse)
            ablage_.konto_adresse.reset();
        else if (feld_ == Feld::basisordner)
            ablage_.basisordner.reset();
        else
            return false;
        return true;
    }
    bool boolean(bool wert) {
        if (ueberspringen_ > 0 || feld_ == Feld::fremd) return wert_im_objekt();
        if (!wert_im_objekt() || feld_ != Feld::bestaetigt) return false;
        ablage_.bestaetigt = wert;
        return true;
    }
    bool number_integer(Json::number_integer_t wert) { return ganzzahl(wert); }
    bool number_unsigned(Json::number_unsigned_t wert) {
        if (wert > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return sonstiger_wert();
        return ganzzahl(static_cast<std::int64_t>(wert));
    }
    bool number_float(Json::number_float_t, const Json::string_t&) { return sonstiger_wert(); }
    bool binary(Json::binary_t&) { return false; }
    bool string(Json::string_t& wert) {
        if (ueberspringen_ > 0 || feld_ == Feld::fremd) return wert_im_objekt();
        if (!wert_im_objekt()) return false;
        if (feld_ == Feld::konto_adresse) {
            ablage_.konto_adresse = std::move(wert);
        } else if (feld_ == Feld::basisordner) {
            ablage_.basisordner = std::move(wert);
        } else if (feld_ == Feld::ordnername) {
            ablage_.gruppen.insert_or_assign(ablage_.gruppen.end(), std::move(id_), std::move(wert));
        } else if (std::string* ziel = textfeld()) {
            *ziel = std::move(wert);
        } else {
            return false;
        }
        return true;
    }

    bool start_object(std::size_t) {
        if (ueberspringen_ > 0) return ++ueberspringen_, true;
        if (stapel_.empty()) return betreten(Ort::wurzel);
        switch (stapel_.back().ort) {
            case Ort::konflikte:
                konflikt_ = &ablage_.konflikte.emplace_back();
                return betreten(Ort::konflikt);
            case Ort::offene:
                offen_ = &ablage_.offen.emplace_back();
                return betreten(Ort::offen);
            default:
                break;
        }
        switch (feld_) {
            case Feld::fremd:
                return ueberspringen_ = 1, true;
            case Feld::gruppen:
                return betreten(Ort::gruppen);
            case Feld::bausteine:
                return betreten(Ort::bausteine);
            case Feld::stand:
                // A repeated id replaces the whole earlier record.
                stand_ = &ablage_.bausteine.insert_or_assign(ablage_.bausteine.end(), std::move(id_), BausteinStand{})
                              ->second;
                return betreten(Ort::stand);
            default:
                return false;
        }
    }
    bool start_array(std::size_t) {
        if (ueberspringen_ > 0) return ++ueberspringen_, true;
        if (stapel_.empty() || ist_liste()) return false;
        if (feld_ == Feld::fremd) return ueberspringen_ = 1, true;
        if (feld_ == Feld::konflikte) return betreten(Ort::konflikte);
        if (feld_ == Feld::offen) return betreten(Ort::offene);
        return false;
    }
    bool end_object() { return verlassen(); }
    bool end_array() { return verlassen(); }

    bool key(Json::string_t& name) {
        if (ueberspringen_ > 0) return true;
        Ebene& ebene = stapel_.back();
        switch (ebene.ort) {
            case Ort::gruppen:
                id_ = std::move(name);
                feld_ = Feld::ordnername;
                return true;
            case Ort::bausteine:
                id_ = std::move(name);
                feld_ = Feld::stand;
                return true;
            case Ort::wurzel:
                return mitglied(ebene, name, wurzel_namen);
            case Ort::stand:
                return mitglied(ebene, name, stand_namen);
            case Ort::konflikt:
                return mitglied(ebene, name, konflikt_namen);
            case Ort::offen:
                return mitglied(ebene, name, offen_namen);
            default:
                return false;
        }
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    Ablage ergebnis() && { return std::move(ablage_); }

  private:
    // An open object or array that is read; for an object the names it has had.
    struct Ebene {
        Ort ort;
        std::uint32_t bekannte = 0;
        std::vector<std::string> fremde;
    };

    bool betreten(Ort ort) {
        stapel_.push_back({ort, 0, {}});
        return true;
    }
    bool verlassen() {
        if (ueberspringen_ > 0) return --ueberspringen_, true;
        // Where an object or array may stand was decided when it began.
        stapel_.pop_back();
        return true;
    }
    bool ist_liste() const { return stapel_.back().ort == Ort::konflikte || stapel_.back().ort == Ort::offene; }

    // A plain value (or a skipped one) may stand as a member's value, never as the root or as a list element.
    bool wert_im_objekt() {
        if (ueberspringen_ > 0) return true;
        return !stapel_.empty() && !ist_liste();
    }
    bool sonstiger_wert() { return (ueberspringen_ > 0 || feld_ == Feld::fremd) && wert_im_objekt(); }

    bool ganzzahl(std::int64_t wert) {
        if (ueberspringen_ > 0 || feld_ == Feld::fremd) return wert_im_objekt();
        if (!wert_im_objekt()) return false;
        if (feld_ == Feld::folge) {
            ablage_.folge = wert;
        } else if (feld_ == Feld::nummer) {
            (stapel_.back().ort == Ort::stand ? stand_->nummer : konflikt_->nummer) = wert;
        } else {
            return false;
        }
        return true;
    }

    std::string* textfeld() {
        switch (stapel_.back().ort) {
            case Ort::stand:
                if (feld_ == Feld::gruppe_id) return &stand_->gruppe_id;
                if (feld_ == Feld::dateiname) return &stand_->dateiname;
                if (feld_ == Feld::pruefwert) return &stand_->pruefwert;
                if (feld_ == Feld::hash) return &stand_->hash;
                return nullptr;
            case Ort::konflikt:
                if (feld_ == Feld::id) return &konflikt_->id;
                if (feld_ == Feld::gruppe_id) return &konflikt_->gruppe_id;
                if (feld_ == Feld::dateiname) return &konflikt_->dateiname;
                return nullptr;
            case Ort::offen:
                if (feld_ == Feld::pfad) return &offen_->pfad;
                if (feld_ == Feld::code) return &offen_->code;
                return nullptr;
            default:
                return nullptr;
        }
    }

    template <std::size_t N>
    bool mitglied(Ebene& ebene, const std::string& name, const Name (&namen)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            if (name != namen[i].text) continue;
            const std::uint32_t bit = 1u << i;
            if ((ebene.bekannte & bit) != 0) return false;
            ebene.bekannte |= bit;
            feld_ = namen[i].feld;
            return true;
        }
        for (const std::string& gesehen : ebene.fremde) {
            if (gesehen == name) return false;
        }
        ebene.fremde.push_back(name);
        feld_ = Feld::fremd;
        return true;
    }

    Ablage ablage_;
    std::vector<Ebene> stapel_;
    std::size_t ueberspringen_ = 0;  // depth inside a skipped value
    Feld feld_ = Feld::fremd;
    std::string id_;
    BausteinStand* stand_ = nullptr;
    Konflikt* konflikt_ = nullptr;
    Offen* offen_ = nullptr;
};

// Standard JSON string escaping, as the project's JSON writer does it: the quotation mark, the backslash and the
// control characters escaped, everything else (the slash and non-ASCII letters included) as it is. Bytes that
// are no UTF-8 become U+FFFD, so the file always reads back.
void text_schreiben(std::string& aus, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    aus += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto zeichen = static_cast<unsigned char>(text[i]);
        if (zeichen >= 0x80) {
            const std::size_t anfang = i;
            if (kern::unicode::naechstes_zeichen(text, i))
                aus.append(text, anfang, i - anfang);
            else
                aus += "\xEF\xBF\xBD";
            continue;
        }
        ++i;
        switch (zeichen) {
            case '"':
                aus += "\\\"";
                break;
            case '\\':
                aus += "\\\\";
                break;
            case '\b':
                aus += "\\b";
                break;
            case '\f':
                aus += "\\f";
                break;
            case '\n':
                aus += "\\n";
                break;
            case '\r':
                aus += "\\r";
                break;
            case '\t':
                aus += "\\t";
                break;
            default:
                if (zeichen < 0x20) {
                    aus += "\\u00";
                    aus += hex[zeichen >> 4];
                    aus += hex[zeichen & 0xF];
                } else {
                    aus += static_cast<char>(zeichen);
                }
        }
    }
    aus += '"';
}

void zahl_schreiben(std::string& aus, std::int64_t zahl) {
    char puffer[24];
    const auto [ende, fehler] = std::to_chars(std::begin(puffer), std::end(puffer), zahl);
    aus.append(puffer, ende);
}

void mitglied_schreiben(std::string& aus, std::string_view name, bool erstes = false) {
    if (!erstes) aus += ',';
    aus += '"';
    aus += name;
    aus += "\":";
}

// The entries of a map or list between the brackets, separated by commas.
template <typename Liste, typename Schreiben>
void aufzaehlen(std::string& aus, char auf, char zu, const Liste& liste, Schreiben schreiben) {
    aus += auf;
    for (bool erstes = true; const auto& eintrag : liste) {
        if (!std::exchange(erstes, false)) aus += ',';
        schreiben(eintrag);
    }
    aus += zu;
}

}  // namespace

std::optional<Ablage> ablage_aus_text(std::string_view text) {
    Leser leser;
    if (!kern::json_ereignisse_streng(text, leser)) return std::nullopt;
    return std::move(leser).ergebnis();
}

std::string ablage_als_text(const Ablage& ablage) {
    std::string aus;
    aus.reserve(256 + ablage.bausteine.size() * 260);
    aus += '{';
    mitglied_schreiben(aus, "konto_adresse", true);
    if (ablage.konto_adresse)
        text_schreiben(aus, *ablage.konto_adresse);
    else
        aus += "null";
    mitglied_schreiben(aus, "bestaetigt");
    aus += ablage.bestaetigt ? "true" : "false";
    mitglied_schreiben(aus, "folge");
    zahl_schreiben(aus, ablage.folge);

    mitglied_schreiben(aus, "gruppen");
    aufzaehlen(aus, '{', '}', ablage.gruppen, [&](const auto& gruppe) {
        text_schreiben(aus, gruppe.first);
        aus += ':';
        text_schreiben(aus, gruppe.second);
    });
    mitglied_schreiben(aus, "bausteine");
    aufzaehlen(aus, '{', '}', ablage.bausteine, [&](const auto& baustein) {
        const BausteinStand& stand = baustein.second;
        text_schreiben(aus, baustein.first);
        aus += ':';
        aus += '{';
        mitglied_schreiben(aus, "gruppe_id", true);
        text_schreiben(aus, stand.gruppe_id);
        mitglied_schreiben(aus, "dateiname");
        text_schreiben(aus, stand.dateiname);
        mitglied_schreiben(aus, "nummer");
        zahl_schreiben(aus, stand.nummer);
        mitglied_schreiben(aus, "pruefwert");
        text_schreiben(aus, stand.pruefwert);
        mitglied_schreiben(aus, "hash");
        text_schreiben(aus, stand.hash);
        aus += '}';
    });
    mitglied_schreiben(aus, "konflikte");
    aufzaehlen(aus, '[', ']', ablage.konflikte, [&](const Konflikt& konflikt) {
        aus += '{';
        mitglied_schreiben(aus, "id", true);
        text_schreiben(aus, konflikt.id);
        mitglied_schreiben(aus, "gruppe_id");
        text_schreiben(aus, konflikt.gruppe_id);
        mitglied_schreiben(aus, "dateiname");
        text_schreiben(aus, konflikt.dateiname);
        mitglied_schreiben(aus, "nummer");
        zahl_schreiben(aus, konflikt.nummer);
        aus += '}';
    });
    mitglied_schreiben(aus, "offen");
    aufzaehlen(aus, '[', ']', ablage.offen, [&](const Offen& eintrag) {
        aus += '{';
        mitglied_schreiben(aus, "pfad", true);
        text_schreiben(aus, eintrag.pfad);
        mitglied_schreiben(aus, "code");
        text_schreiben(aus, eintrag.code);
        aus += '}';
    });

    // Written only when known, so that a state without it is the same file as before the member existed.
    if (ablage.basisordner) {
        mitglied_schreiben(aus, "basisordner");
        text_schreiben(aus, *ablage.basisordner);
    }
    aus += '}';
    return aus;
}

GeladeneAblage ablage_laden(const std::filesystem::path& ordner) {
    const std::filesystem::path datei = ordner / dateiname;
    const auto text = kern::datei_lesen(datei);
    if (!text) return {};
    if (std::optional<Ablage> ablage = ablage_aus_text(*text)) return {std::move(*ablage), false};
    // The parser takes only UTF-8, so a text it accepts is UTF-8 and only a refused one needs the check: what is
    // not UTF-8 is not judged, stays where it is, and the next save replaces it.
    if (!kern::unicode::ist_gueltig(*text)) return {};
    std::error_code fehler;
    std::filesystem::rename(datei, ordner / "abgleich.json.beschaedigt", fehler);
    return {Ablage{}, true};
}

std::expected<void, std::string> ablage_schreiben(const std::filesystem::path& ordner, const Ablage& ablage) {
    std::error_code fehler;
    std::filesystem::create_directories(ordner, fehler);
    if (fehler) return std::unexpected(kern::betriebsfehler_text(fehler));
    return kern::datei_ersetzen(ordner / dateiname, ordner / "abgleich.json.neu", ablage_als_text(ablage),
                                kern::Schreibweise::dauerhaft);
}

}  // namespace kerbo::app
