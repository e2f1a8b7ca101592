// Writers of the page records: objects built member by member in their fixed order.
#include "app/befehle/datensaetze.hpp"

#include "kern/unicode.hpp"

namespace kerbo::app {
namespace {

using kern::Json;

template <typename T>
Json oder_null(const std::optional<T>& wert) {
    return wert ? Json(*wert) : Json(nullptr);
}

Json texte_json(std::span<const std::string> texte) {
    Json liste = Json::array();
    for (const std::string& text : texte) liste.push_back(text);
    return liste;
}

}  // namespace

Geschrieben baustein_json(const kern::Baustein& baustein) {
    const std::string& pfad = baustein.pfad.native();
    if (!kern::unicode::ist_gueltig(pfad)) return std::unexpected(std::string(pfad_nicht_utf8));
    Json wert = Json::object();
    wert["id"] = baustein.id;
    wert["gruppe"] = baustein.gruppe;
    wert["titel"] = baustein.titel;
    wert["kuerzel"] = oder_null(baustein.kuerzel);
    wert["aktiv"] = baustein.aktiv;
    wert["schreibung"] = kern::schreibung_text(baustein.schreibung);
    wert["typ"] = baustein.typ;
    wert["ausloesung"] = kern::ausloesung_text(baustein.ausloesung);
    wert["inhalt"] = baustein.inhalt;
    wert["pfad"] = pfad;
    return wert;
}

Geschrieben bausteine_json(std::span<const kern::Baustein> bausteine) {
    Json liste = Json::array();
    for (const kern::Baustein& baustein : bausteine) {
        auto wert = baustein_json(baustein);
        if (!wert) return wert;
        liste.push_back(std::move(*wert));
    }
    return liste;
}

Json konflikt_json(const kern::KuerzelKonflikt& konflikt) {
    Json wert = Json::object();
    wert["art"] = kern::konfliktart_text(konflikt.art);
    wert["kuerzel"] = texte_json(konflikt.kuerzel);
    wert["ids"] = texte_json(konflikt.ids);
    wert["text"] = konflikt.text;
    return wert;
}

Json konflikte_json(std::span<const kern::KuerzelKonflikt> konflikte) {
    Json liste = Json::array();
    for (const kern::KuerzelKonflikt& konflikt : konflikte) liste.push_back(konflikt_json(konflikt));
    return liste;
}

Geschrieben bausteinliste_json(std::string_view basis, const kern::Basisinhalt& inhalt,
                               std::span<const kern::KuerzelKonflikt> konflikte) {
    auto bausteine = bausteine_json(inhalt.bausteine);
    if (!bausteine) return bausteine;
    Json wert = Json::object();
    wert["basis"] = basis;
    wert["gruppen"] = texte_json(inhalt.gruppen);
    wert["bausteine"] = std::move(*bausteine);
    wert["konflikte"] = konflikte_json(konflikte);
    wert["fehler"] = oder_null(inhalt.fehler);
    return wert;
}

Json systemstatus_json(const Systemstatus& status) {
    Json wert = Json::object();
    wert["version"] = status.version;
    wert["pilot"] = status.pilot;
    wert["protokoll"] = status.protokoll;
    wert["protokoll_datei"] = status.protokoll_datei;
    wert["pause"] = status.pause;
    wert["basis"] = status.basis;
    wert["basis_aus_umgebung"] = status.basis_aus_umgebung;
    wert["basis_fehler"] = oder_null(status.basis_fehler);
    wert["bedienungshilfen"] = status.bedienungshilfen;
    wert["eingabeueberwachung"] = status.eingabeueberwachung;
    if (status.sichere_eingabe) {
        Json info = Json::object();
        info["programm"] = status.sichere_eingabe->programm;
        info["hinweis"] = status.sichere_eingabe->hinweis;
        wert["sichere_eingabe"] = std::move(info);
    } else {
        wert["sichere_eingabe"] = nullptr;
    }
    wert["plattform_unterstuetzt"] = status.plattform_unterstuetzt;
    return wert;
}

Json einstellungen_sicht_json(const EinstellungenSicht& sicht) {
    Json wert = einstellungen_als_json(sicht.werte);
    wert["sprache_wirksam"] = sicht.sprache_wirksam;
    wert["basis_wirksam"] = sicht.basis_wirksam;
    wert["basis_vorschlag"] = sicht.basis_vorschlag;
    wert["protokoll_an"] = sicht.protokoll_an;
    wert["warten_min"] = warten_min;
    wert["warten_max"] = warten_max;
    return wert;
}

Json feld_json(const kern::Feld& feld) {
    Json wert = Json::object();
    wert["name"] = feld.name;
    wert["art"] = kern::feldart_text(feld.art);
    wert["vorgabe"] = feld.vorgabe;
    wert["auswahl"] = texte_json(feld.auswahl);
    return wert;
}

Json eingabeformular_json(const EingabeFormular& formular) {
    Json felder = Json::array();
    for (const kern::Feld& feld : formular.felder) felder.push_back(feld_json(feld));
    Json wert = Json::object();
    wert["titel"] = formular.titel;
    wert["felder"] = std::move(felder);
    return wert;
}

Json vorschau_json(std::span<const kern::VorschauTeil> teile) {
    Json liste = Json::array();
    for (const kern::VorschauTeil& teil : teile) {
        Json wert = Json::object();
        wert["art"] = teil.art;
        wert["wert"] = teil.wert;
        liste.push_back(std::move(wert));
    }
    return liste;
}

Json import_dateien_json(std::span<const ImportDatei> dateien) {
    Json liste = Json::array();
    for (const ImportDatei& datei : dateien) {
        Json eintraege = Json::array();
        for (const ImportEintrag& eintrag : datei.eintraege) {
            Json wert = Json::object();
            wert["kuerzel"] = eintrag.kuerzel;
            wert["titel"] = eintrag.titel;
            wert["inhalt"] = eintrag.inhalt;
            wert["ziel"] = eintrag.ziel;
            wert["status"] = eintrag.status;
            wert["hinweis"] = oder_null(eintrag.hinweis);
            eintraege.push_back(std::move(wert));
        }
        Json wert = Json::object();
        wert["datei"] = datei.datei;
        wert["gruppe"] = datei.gruppe;
        wert["eintraege"] = std::move(eintraege);
        wert["fehler"] = oder_null(datei.fehler);
        liste.push_back(std::move(wert));
    }
    return liste;
}

Json import_ergebnis_json(const ImportErgebnis& ergebnis) {
    Json wert = Json::object();
    wert["angelegt"] = ergebnis.angelegt;
    wert["umbenannt"] = ergebnis.umbenannt;
    wert["fehler"] = texte_json(ergebnis.fehler);
    return wert;
}

Json ausloesung_hinweis_json(const AusloesungHinweis& hinweis) {
    Json wert = Json::object();
    wert["art"] = hinweis.art;
    wert["titel"] = hinweis.titel;
    wert["makro"] = oder_null(hinweis.makro);
    wert["grund"] = oder_null(hinweis.grund);
    return wert;
}

Json symbole_sicht_json(std::string_view gruppe, bool vorhanden) {
    Json wert = Json::object();
    wert["gruppe"] = gruppe;
    wert["vorhanden"] = vorhanden;
    return wert;
}

}  // namespace kerbo::app
