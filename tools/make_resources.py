#!/usr/bin/python3
"""Draws the header logo and the program icon and writes the five help pages into resources/.

Run from anywhere: /usr/bin/python3 tools/make_resources.py  (needs python3-pil and the DejaVu fonts).
The generated files are committed; run this again after changing the artwork or the texts.
"""

import html
import pathlib

from PIL import Image, ImageDraw, ImageFont

RESOURCES = pathlib.Path(__file__).resolve().parent.parent / "resources"
FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
SUPERSAMPLE = 4  # drawn large and reduced, for smooth edges

GREEN = (29, 155, 103)
VIOLET = (108, 92, 231)
TITLE = (244, 247, 251)
LOGO_SIZE = (195, 57)  # display size in logical pixels
LOGO_SCALE = 4  # l.png holds 4 x as many pixels each way, as the flags do


def gradient_square(size, radius):
    """A rounded square filled with a diagonal green-to-violet gradient, on transparency."""
    ramp = Image.new("RGBA", (size, size))
    pixels = ramp.load()
    for y in range(size):
        for x in range(size):
            t = (x + y) / (2 * (size - 1))
            pixels[x, y] = tuple(round(g + (v - g) * t) for g, v in zip(GREEN, VIOLET)) + (255,)
    mask = Image.new("L", (size, size), 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, size - 1, size - 1), radius=radius, fill=255)
    ramp.putalpha(mask)
    return ramp


# The mark's tile corner radius and its sparks (centre x, centre y, reach, waist, opacity 0..255), all
# lengths in fractions of the tile's side.
TILE_RADIUS = 0.24
SPARKS = [(0.45, 0.55, 0.33, 0.075, 255), (0.74, 0.26, 0.14, 0.035, 225)]


def sparkle_points(cx, cy, reach, waist):
    """A four-pointed star: the clean, noise-free spark of the mark."""
    return [
        (cx, cy - reach), (cx + waist, cy - waist), (cx + reach, cy), (cx + waist, cy + waist),
        (cx, cy + reach), (cx - waist, cy + waist), (cx - reach, cy), (cx - waist, cy - waist),
    ]


def mark(size):
    """The app's mark at size x size pixels: a gradient tile with a large and a small spark."""
    big = size * SUPERSAMPLE
    tile = gradient_square(big, radius=round(big * TILE_RADIUS))
    draw = ImageDraw.Draw(tile)
    for cx, cy, reach, waist, opacity in SPARKS:
        draw.polygon(sparkle_points(big * cx, big * cy, big * reach, big * waist), fill=(255, 255, 255, opacity))
    return tile.resize((size, size), Image.LANCZOS)


def mark_svg():
    """The same mark as a scalable drawing, for the desktop's icon theme."""
    side = 256
    hex_colour = lambda rgb: "#%02x%02x%02x" % rgb
    sparks = "\n".join(
        '  <polygon fill="#ffffff" fill-opacity="%.3g" points="%s"/>' % (
            opacity / 255, " ".join("%g,%g" % (round(x * side, 2), round(y * side, 2))
                                    for x, y in sparkle_points(cx, cy, reach, waist)))
        for cx, cy, reach, waist, opacity in SPARKS)
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="{side}" height="{side}" viewBox="0 0 {side} {side}">
  <defs>
    <linearGradient id="tile" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="{hex_colour(GREEN)}"/>
      <stop offset="1" stop-color="{hex_colour(VIOLET)}"/>
    </linearGradient>
  </defs>
  <rect width="{side}" height="{side}" rx="{round(side * TILE_RADIUS, 2):g}" fill="url(#tile)"/>
{sparks}
</svg>
"""


def make_logo():
    """The header logo, drawn at LOGO_SCALE times its display size of 195 x 57: the program keeps its
    pixels and scales them to the screen's device pixel ratio, so it stays sharp at 150 % and 200 %."""
    width, height = (side * LOGO_SCALE for side in LOGO_SIZE)
    unit = LOGO_SCALE * SUPERSAMPLE  # pixels of the drawing per logical pixel of the logo
    big = Image.new("RGBA", (LOGO_SIZE[0] * unit, LOGO_SIZE[1] * unit), (0, 0, 0, 0))
    mark_size = 41
    top = (LOGO_SIZE[1] - mark_size) // 2
    draw = ImageDraw.Draw(big)
    text = "Lumivane"
    left = (2 + mark_size + 10) * unit
    room = LOGO_SIZE[0] * unit - left - 3 * unit
    size = 27
    font = ImageFont.truetype(FONT_BOLD, size * unit)
    while draw.textlength(text, font=font) > room:  # the largest size that fits beside the mark
        size -= 1
        font = ImageFont.truetype(FONT_BOLD, size * unit)
    box = draw.textbbox((0, 0), text, font=font)
    text_top = (LOGO_SIZE[1] * unit - (box[3] - box[1])) // 2 - box[1]
    draw.text((left, text_top), text, font=font, fill=TITLE + (255,))
    logo = big.resize((width, height), Image.LANCZOS)
    # The mark is drawn at its own size (it supersamples itself) and laid over the reduced text.
    logo.alpha_composite(mark(mark_size * LOGO_SCALE), (2 * LOGO_SCALE, top * LOGO_SCALE))
    logo.save(RESOURCES / "l.png", optimize=True)


def make_icon():
    """The program icon with a picture for the small and the large native icon at 100 %, 125 %, 150 %
    and 200 % (16, 20, 24, 32 and 32, 40, 48, 64 pixels), so Windows never enlarges a smaller one."""
    sizes = [256, 128, 96, 64, 48, 40, 32, 24, 20, 16]
    images = [mark(size) for size in sizes]
    images[0].save(RESOURCES / "_VREL_icon.ico", format="ICO", sizes=[(s, s) for s in sizes],
                   append_images=images[1:])


# The sizes of the PNG icons in the desktop's icon theme (hicolor), beside the scalable one.
THEME_ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]


def make_theme_icons():
    """The icon of the desktop entry: resources/linux/icons/hicolor/<size>/apps/lumivane.png and
    scalable/apps/lumivane.svg; the installation renames them to the application's id."""
    theme = RESOURCES / "linux" / "icons" / "hicolor"
    for size in THEME_ICON_SIZES:
        folder = theme / f"{size}x{size}" / "apps"
        folder.mkdir(parents=True, exist_ok=True)
        mark(size).save(folder / "lumivane.png", optimize=True)
    folder = theme / "scalable" / "apps"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "lumivane.svg").write_text(mark_svg(), encoding="utf-8", newline="\n")


STYLE = """
:root { color-scheme: dark; }
* { box-sizing: border-box; }
body { margin: 0; background: #0b0d12; color: #dce1ea;
       font: 16px/1.6 "Segoe UI", "DejaVu Sans", system-ui, sans-serif; }
header { background: #0f1218; border-bottom: 1px solid #262c38; padding: 22px 28px; }
header h1 { margin: 0; color: #f4f7fb; font-size: 28px; }
header p { margin: 4px 0 0; color: #aab3c2; }
main { max-width: 860px; margin: 0 auto; padding: 12px 28px 48px; }
section { background: #11141b; border: 1px solid #262c38; border-radius: 14px; padding: 6px 24px 14px;
          margin-top: 18px; }
h2 { color: #9faeff; font-size: 19px; margin: 16px 0 6px; }
p, li { color: #cfd6e2; }
li { margin: 4px 0; }
b { color: #f4f7fb; }
code { background: #1b202a; border: 1px solid #303644; border-radius: 6px; padding: 1px 6px;
       color: #f4f7fb; font: 14px "Consolas", "DejaVu Sans Mono", monospace; word-break: break-all; }
.note { border-left: 4px solid #1d9b67; padding-left: 12px; }
footer { color: #6b7385; font-size: 13px; text-align: center; margin-top: 28px; }
"""

MODEL_WINDOWS = r"%APPDATA%\IN-VRELSOFT-TI\AI-Bibliothek\SCUNet-GAN.onnx"
MODEL_OTHER = "$APPDATA/IN-VRELSOFT-TI/AI-Bibliothek/SCUNet-GAN.onnx"
MODEL_HOME = "~/AppData/Roaming/IN-VRELSOFT-TI/AI-Bibliothek/SCUNet-GAN.onnx"

# Each page: language tag, title, subtitle, then (heading, paragraphs or lists) per section.
# "{win}", "{other}" and "{home}" stand for the model paths.
PAGES = {
    "de": {
        "title": "Lumivane – Hilfe",
        "subtitle": "Bildrauschen entfernen, Foto für Foto, direkt auf Ihrem Rechner.",
        "sections": [
            ("Foto öffnen", [
                "Klicken Sie in der Seitenleiste auf <b>Foto öffnen</b> oder drücken Sie <b>Strg+O</b>. "
                "Lumivane liest PNG, JPEG, WebP und BMP. Vor sehr großen Fotos (über 50 Millionen Pixel) "
                "fragt das Programm nach, weil sie viel Arbeitsspeicher brauchen."]),
            ("Rauschen entfernen und abbrechen", [
                "Ein Klick auf <b>Rauschen entfernen</b> startet die Bearbeitung. Der Fortschrittsbalken über der "
                "Vorschau zeigt, wie weit sie ist; große Fotos brauchen einige Zeit.",
                "Mit <b>Abbrechen</b> beenden Sie die Bearbeitung vorzeitig. Ihr Foto bleibt unverändert."]),
            ("Vergleichen", [
                ["<b>Original</b> und <b>Ergebnis</b> schalten die Vorschau zwischen Ihrem Foto und dem "
                 "bearbeiteten Bild um.",
                 "<b>Einpassen</b> zeigt das ganze Bild, <b>100 %</b> zeigt jedes Pixel so, wie es ist. "
                 "In der 100-%-Ansicht verschieben Sie den Ausschnitt mit gedrückter Maustaste; beim "
                 "Umschalten zwischen Original und Ergebnis bleibt derselbe Ausschnitt im Blick.",
                 "<b>Geteilt</b> zeigt links Ihr Foto und rechts das Ergebnis in der gewählten Stärke, getrennt "
                 "durch eine senkrechte Linie. Ziehen Sie die Linie mit der Maus, oder klicken Sie in die "
                 "Vorschau und verschieben Sie sie mit den Pfeiltasten (mit der Umschalttaste in größeren "
                 "Schritten). In der 100-%-Ansicht verschiebt ein Ziehen neben der Linie weiterhin den "
                 "Ausschnitt. Die Linie bleibt, wo Sie sie hingestellt haben, und nach dem Entfernen des "
                 "Rauschens bleibt die geteilte Ansicht gewählt."]]),
            ("Stärke", [
                "Der Regler <b>Stärke der Rauschentfernung</b> mischt das bearbeitete Bild mit Ihrem Foto: 100 % ist das volle "
                "Ergebnis, kleinere Werte bewahren mehr feine Struktur. Die Vorschau folgt dem Regler "
                "nach einem kurzen Moment."]),
            ("Speichern", [
                "<b>Ergebnis speichern</b> schreibt das Bild als PNG, JPEG oder WebP, je nach gewählter "
                "Dateiendung. Ihr Originalfoto wird nie überschrieben."]),
            ("Wohin gehört die Modelldatei?", [
                "Lumivane braucht die Modelldatei <code>SCUNet-GAN.onnx</code>. Legen Sie sie unter Windows hier ab:",
                "<code>{win}</code>",
                "Auf anderen Systemen liegt sie unter <code>{other}</code>, oder, wenn APPDATA nicht gesetzt "
                "ist, unter <code>{home}</code>."]),
            ("Integrierter Modus", [
                "Startet ein anderes Programm Lumivane, öffnet sich das Fenster mit dem übergebenen Foto. "
                "<b>Übernehmen</b> gibt das Ergebnis an dieses Programm zurück und schließt Lumivane; "
                "der rote Knopf <b>Zurück zum Menü</b> unten in der Seitenleiste kehrt ohne Ergebnis zurück."]),
        ],
        "footer": "Alle Bilder werden ausschließlich auf Ihrem Rechner verarbeitet.",
    },
    "en": {
        "title": "Lumivane – Help",
        "subtitle": "Remove image noise, one photo at a time, right on your computer.",
        "sections": [
            ("Opening a photo", [
                "Click <b>Open photo</b> in the sidebar or press <b>Ctrl+O</b>. Lumivane reads PNG, JPEG, "
                "WebP and BMP. Before opening a very large photo (over 50 million pixels) it asks first, "
                "because such photos need a lot of memory."]),
            ("Denoising and cancelling", [
                "Click <b>Remove noise</b> to start. The progress bar above the preview shows how far it has got; "
                "large photos take a while.",
                "Click <b>Cancel</b> to stop early. Your photo stays as it was."]),
            ("Comparing", [
                ["<b>Original</b> and <b>Result</b> switch the preview between your photo and the denoised image.",
                 "<b>Fit to window</b> shows the whole image; <b>100%</b> shows every pixel as it is. At 100%, drag "
                 "with the mouse to move around; switching between original and result keeps the same spot "
                 "in view.",
                 "<b>Split</b> shows your photo on the left and the result at the chosen strength on the right, "
                 "divided by a vertical line. Drag the line with the mouse, or click the preview and move it "
                 "with the arrow keys (with Shift in larger steps). At 100%, dragging away from the line still "
                 "moves around the photo. The line stays where you put it, and after denoising the split view "
                 "stays chosen."]]),
            ("Strength", [
                "The <b>Denoising strength</b> slider blends the denoised image with your photo: 100 % is the full "
                "result, lower values keep more fine texture. The preview follows the slider a moment later."]),
            ("Saving", [
                "<b>Save result</b> writes the image as PNG, JPEG or WebP, depending on the file extension "
                "you choose. Your original photo is never overwritten."]),
            ("Where the model file goes", [
                "Lumivane needs the model file <code>SCUNet-GAN.onnx</code>. On Windows, put it here:",
                "<code>{win}</code>",
                "On other systems it goes to <code>{other}</code>, or to <code>{home}</code> when APPDATA is "
                "not set."]),
            ("Integrated mode", [
                "When another program starts Lumivane, the window opens with the photo it was given. "
                "<b>Apply</b> hands the result back to that program and closes Lumivane; the red <b>Back to menu</b> "
                "button at the bottom of the sidebar goes back without a result."]),
        ],
        "footer": "Your photos are processed on your computer only.",
    },
    "es": {
        "title": "Lumivane – Ayuda",
        "subtitle": "Reduzca el ruido de sus fotos, una a una, directamente en su ordenador.",
        "sections": [
            ("Abrir una foto", [
                "Haga clic en <b>Abrir foto</b> en la barra lateral o pulse <b>Ctrl+O</b>. Lumivane lee PNG, "
                "JPEG, WebP y BMP. Antes de abrir una foto muy grande (más de 50 millones de píxeles) pide "
                "confirmación, porque necesita mucha memoria."]),
            ("Reducir el ruido y cancelar", [
                "Haga clic en <b>Reducir ruido</b> para empezar. La barra de progreso sobre la vista previa "
                "muestra el avance; las fotos grandes tardan un poco.",
                "Con <b>Cancelar</b> detiene el proceso antes de tiempo. Su foto no cambia."]),
            ("Comparar", [
                ["<b>Original</b> y <b>Resultado</b> alternan la vista previa entre su foto y la imagen "
                 "procesada.",
                 "<b>Ajustar</b> muestra la imagen entera; <b>100 %</b> muestra cada píxel tal cual. En la "
                 "vista al 100 %, arrastre con el ratón para desplazarse; al alternar entre original y "
                 "resultado se mantiene la misma zona.",
                 "<b>Dividido</b> muestra su foto a la izquierda y el resultado con la intensidad elegida a la "
                 "derecha, separados por una línea vertical. Arrastre la línea con el ratón, o haga clic en la "
                 "vista previa y muévala con las flechas del teclado (con Mayús, en pasos mayores). En la vista "
                 "al 100 %, arrastrar fuera de la línea sigue desplazando la zona visible. La línea se queda "
                 "donde la deje y, tras reducir el ruido, la vista dividida sigue elegida."]]),
            ("Intensidad", [
                "El control <b>Intensidad de la reducción de ruido</b> mezcla la imagen procesada con su foto: 100 % es el resultado "
                "completo y los valores menores conservan más textura fina. La vista previa se actualiza un "
                "instante después."]),
            ("Guardar", [
                "<b>Guardar resultado</b> escribe la imagen en PNG, JPEG o WebP según la extensión que elija. "
                "Su foto original nunca se sobrescribe."]),
            ("Dónde va el archivo del modelo", [
                "Lumivane necesita el archivo de modelo <code>SCUNet-GAN.onnx</code>. En Windows, colóquelo aquí:",
                "<code>{win}</code>",
                "En otros sistemas va en <code>{other}</code>, o en <code>{home}</code> si APPDATA no está "
                "definida."]),
            ("Modo integrado", [
                "Cuando otro programa inicia Lumivane, la ventana se abre con la foto recibida. <b>Aplicar</b> "
                "devuelve el resultado a ese programa y cierra Lumivane; el botón rojo <b>Volver al menú</b>, al pie "
                "de la barra lateral, vuelve sin resultado."]),
        ],
        "footer": "Sus fotos se procesan únicamente en su ordenador.",
    },
    "fr": {
        "title": "Lumivane – Aide",
        "subtitle": "Supprimez le bruit de vos photos, une à une, directement sur votre ordinateur.",
        "sections": [
            ("Ouvrir une photo", [
                "Cliquez sur <b>Ouvrir une photo</b> dans la barre latérale ou appuyez sur <b>Ctrl+O</b>. "
                "Lumivane lit les formats PNG, JPEG, WebP et BMP. Avant d’ouvrir une très grande photo "
                "(plus de 50 millions de pixels), il demande confirmation, car elle occupe beaucoup de mémoire."]),
            ("Débruiter et annuler", [
                "Cliquez sur <b>Supprimer le bruit</b> pour commencer. La barre de progression au-dessus de l’aperçu "
                "indique l’avancement ; les grandes photos demandent un peu de temps.",
                "<b>Annuler</b> arrête le traitement en cours. Votre photo reste intacte."]),
            ("Comparer", [
                ["<b>Original</b> et <b>Résultat</b> basculent l’aperçu entre votre photo et l’image traitée.",
                 "<b>Ajuster</b> montre l’image entière ; <b>100 %</b> montre chaque pixel tel quel. En vue "
                 "100 %, faites glisser avec la souris pour vous déplacer ; en passant de l’original au "
                 "résultat, la même zone reste affichée.",
                 "<b>Partagé</b> montre votre photo à gauche et le résultat à l’intensité choisie à droite, "
                 "séparés par une ligne verticale. Faites glisser la ligne avec la souris, ou cliquez dans "
                 "l’aperçu et déplacez-la avec les flèches du clavier (avec Maj, par pas plus grands). En vue "
                 "100 %, faire glisser à côté de la ligne déplace toujours la vue. La ligne reste où vous "
                 "l’avez placée et, après le débruitage, la vue partagée reste choisie."]]),
            ("Intensité", [
                "Le curseur <b>Intensité du débruitage</b> mélange l’image débruitée à votre photo : 100 % donne le résultat "
                "complet, une valeur plus faible conserve davantage de texture fine. L’aperçu suit le curseur "
                "un instant plus tard."]),
            ("Enregistrer", [
                "<b>Enregistrer le résultat</b> écrit l’image en PNG, JPEG ou WebP selon l’extension choisie. "
                "Votre photo originale n’est jamais écrasée."]),
            ("Où placer le fichier du modèle ?", [
                "Lumivane a besoin du fichier de modèle <code>SCUNet-GAN.onnx</code>. Sous Windows, "
                "placez-le ici :",
                "<code>{win}</code>",
                "Sur les autres systèmes, il va dans <code>{other}</code>, ou dans <code>{home}</code> si "
                "APPDATA n’est pas définie."]),
            ("Mode intégré", [
                "Lorsqu’un autre programme lance Lumivane, la fenêtre s’ouvre avec la photo transmise. "
                "<b>Appliquer</b> renvoie le résultat à ce programme et ferme Lumivane ; le bouton rouge <b>Retour au menu</b>, "
                "en bas de la barre latérale, revient sans résultat."]),
        ],
        "footer": "Vos photos sont traitées uniquement sur votre ordinateur.",
    },
    "it": {
        "title": "Lumivane – Guida",
        "subtitle": "Riduci il rumore delle foto, una alla volta, direttamente sul tuo computer.",
        "sections": [
            ("Aprire una foto", [
                "Fai clic su <b>Apri foto</b> nella barra laterale oppure premi <b>Ctrl+O</b>. Lumivane legge "
                "PNG, JPEG, WebP e BMP. Prima di aprire una foto molto grande (oltre 50 milioni di pixel) "
                "chiede conferma, perché richiede molta memoria."]),
            ("Ridurre il rumore e annullare", [
                "Fai clic su <b>Riduci il rumore</b> per iniziare. La barra di avanzamento sopra l’anteprima "
                "mostra a che punto è l’elaborazione; le foto grandi richiedono un po’ di tempo.",
                "Con <b>Annulla</b> interrompi l’elaborazione. La tua foto resta invariata."]),
            ("Confrontare", [
                ["<b>Originale</b> e <b>Risultato</b> alternano l’anteprima tra la tua foto e l’immagine "
                 "elaborata.",
                 "<b>Adatta</b> mostra l’immagine intera; <b>100%</b> mostra ogni pixel così com’è. Nella "
                 "vista al 100 %, trascina con il mouse per spostarti; passando da originale a risultato "
                 "resta visibile la stessa zona.",
                 "<b>Diviso</b> mostra la tua foto a sinistra e il risultato all’intensità scelta a destra, "
                 "separati da una linea verticale. Trascina la linea con il mouse, oppure fai clic "
                 "sull’anteprima e spostala con i tasti freccia (con Maiusc, a passi più ampi). Nella vista al "
                 "100 %, trascinare lontano dalla linea sposta ancora la zona visibile. La linea resta dove "
                 "l’hai messa e, dopo la riduzione del rumore, la vista divisa resta scelta."]]),
            ("Intensità", [
                "Il cursore <b>Intensità della riduzione del rumore</b> miscela l’immagine elaborata con la tua foto: 100 % è il risultato "
                "pieno, valori più bassi conservano più dettagli fini. L’anteprima si aggiorna un istante dopo."]),
            ("Salvare", [
                "<b>Salva risultato</b> scrive l’immagine in PNG, JPEG o WebP, secondo l’estensione scelta. "
                "La foto originale non viene mai sovrascritta."]),
            ("Dove va il file del modello", [
                "Lumivane ha bisogno del file del modello <code>SCUNet-GAN.onnx</code>. Su Windows, mettilo qui:",
                "<code>{win}</code>",
                "Sugli altri sistemi va in <code>{other}</code>, oppure in <code>{home}</code> se APPDATA non è "
                "impostata."]),
            ("Modalità integrata", [
                "Quando un altro programma avvia Lumivane, la finestra si apre con la foto ricevuta. "
                "<b>Applica</b> restituisce il risultato a quel programma e chiude Lumivane; il pulsante rosso "
                "<b>Torna al menu</b>, in fondo alla barra laterale, torna indietro senza risultato."]),
        ],
        "footer": "Le tue foto vengono elaborate solo sul tuo computer.",
    },
}


def fill_paths(text):
    return text.format(win=html.escape(MODEL_WINDOWS), other=html.escape(MODEL_OTHER), home=html.escape(MODEL_HOME))


def make_page(language, page):
    parts = [
        "<!DOCTYPE html>",
        f'<html lang="{language}">',
        "<head>",
        '<meta charset="utf-8">',
        '<meta name="viewport" content="width=device-width, initial-scale=1">',
        f"<title>{html.escape(page['title'])}</title>",
        f"<style>{STYLE}</style>",
        "</head>",
        "<body>",
        f"<header><h1>{html.escape(page['title'])}</h1><p>{html.escape(page['subtitle'])}</p></header>",
        "<main>",
    ]
    for heading, blocks in page["sections"]:
        parts.append(f"<section><h2>{html.escape(heading)}</h2>")
        for block in blocks:
            if isinstance(block, list):
                parts.append("<ul>" + "".join(f"<li>{fill_paths(item)}</li>" for item in block) + "</ul>")
            elif block.startswith("<code>"):
                parts.append(f'<p class="note">{fill_paths(block)}</p>')
            else:
                parts.append(f"<p>{fill_paths(block)}</p>")
        parts.append("</section>")
    parts += [f"<footer>{html.escape(page['footer'])}</footer>", "</main>", "</body>", "</html>", ""]
    (RESOURCES / f"{language}.html").write_text("\n".join(parts), encoding="utf-8", newline="\n")


def main():
    RESOURCES.mkdir(exist_ok=True)
    make_logo()
    make_icon()
    make_theme_icons()
    for language, page in PAGES.items():
        make_page(language, page)


if __name__ == "__main__":
    main()
