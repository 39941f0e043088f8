#!/usr/bin/python3
# The source documents of the corpus pages, written as flat ODF for the office suite to open.
import base64, io, math, random
from PIL import Image, ImageDraw, ImageFilter

NS = '''xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:loext="urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0"'''

def doc(mime, styles, auto, master, body):
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document {NS} office:version="1.3" office:mimetype="{mime}">
<office:font-face-decls>
 <style:font-face style:name="Liberation Sans" svg:font-family="'Liberation Sans'"/>
 <style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'"/>
 <style:font-face style:name="DejaVu Sans Mono" svg:font-family="'DejaVu Sans Mono'"/>
</office:font-face-decls>
<office:styles>{styles}</office:styles>
<office:automatic-styles>{auto}</office:automatic-styles>
<office:master-styles>{master}</office:master-styles>
<office:body>{body}</office:body>
</office:document>
'''

def photo(w, h, seed, grey):
    random.seed(seed)
    im = Image.new('RGB', (w, h))
    d = ImageDraw.Draw(im)
    for y in range(h):  # a sky
        t = y / h
        d.line([(0, y), (w, y)], fill=(int(90 + 120 * t), int(140 + 80 * t), int(230 - 60 * t)))
    for i in range(14):  # hills and things
        x, y, r = random.randint(0, w), random.randint(h // 3, h), random.randint(w // 10, w // 3)
        c = (random.randint(20, 120), random.randint(80, 200), random.randint(20, 110))
        d.ellipse([x - r, y - r // 2, x + r, y + r], fill=c)
    d.ellipse([w * 0.7, h * 0.08, w * 0.85, h * 0.08 + w * 0.15], fill=(255, 235, 120))
    im = im.filter(ImageFilter.GaussianBlur(2))
    if grey:
        im = im.convert('L')
    b = io.BytesIO()
    im.save(b, 'PNG' if grey else 'JPEG', quality=85)
    return base64.b64encode(b.getvalue()).decode()

def drawing_doc(mime, kind, landscape, styles, auto, shapes):
    w, h = ('29.7cm', '21cm') if landscape else ('21cm', '29.7cm')
    pl = f'''<style:page-layout style:name="PM1"><style:page-layout-properties fo:margin-top="0cm" fo:margin-bottom="0cm"
 fo:margin-left="0cm" fo:margin-right="0cm" fo:page-width="{w}" fo:page-height="{h}"
 style:print-orientation="{'landscape' if landscape else 'portrait'}"/></style:page-layout>
 <style:style style:name="dp1" style:family="drawing-page"><style:drawing-page-properties draw:background-size="full"/></style:style>'''
    master = '<style:master-page style:name="Default" style:page-layout-name="PM1" draw:style-name="dp1"/>'
    body = f'<office:{kind}><draw:page draw:name="page1" draw:style-name="dp1" draw:master-page-name="Default">{shapes}</draw:page></office:{kind}>'
    return doc(mime, styles, pl + auto, master, body)

def gstyle(name, props, para='', text=''):
    return (f'<style:style style:name="{name}" style:family="graphic"><style:graphic-properties {props}/>'
            + (f'<style:paragraph-properties {para}/>' if para else '')
            + (f'<style:text-properties {text}/>' if text else '') + '</style:style>')

def tstyle(name, props):
    return f'<style:style style:name="{name}" style:family="text"><style:text-properties {props}/></style:style>'

def pstyle(name, props):
    return f'<style:style style:name="{name}" style:family="paragraph"><style:paragraph-properties {props}/></style:style>'

def frame(style, x, y, w, h, paras, transform=None):
    pos = f'draw:transform="{transform}"' if transform else f'svg:x="{x}cm" svg:y="{y}cm"'
    ps = ''.join(f'<text:p>{p}</text:p>' for p in paras)
    return f'<draw:frame draw:style-name="{style}" svg:width="{w}cm" svg:height="{h}cm" {pos}><draw:text-box>{ps}</draw:text-box></draw:frame>'

def image(x, y, w, h, data, mime):
    return (f'<draw:frame draw:style-name="plain" svg:x="{x}cm" svg:y="{y}cm" svg:width="{w}cm" svg:height="{h}cm">'
            f'<draw:image loext:mime-type="{mime}"><office:binary-data>{data}</office:binary-data></draw:image></draw:frame>')

def shape(kind, style, x, y, w, h, extra=''):
    return f'<draw:{kind} draw:style-name="{style}" svg:x="{x}cm" svg:y="{y}cm" svg:width="{w}cm" svg:height="{h}cm" {extra}/>'

TXT = 'draw:stroke="none" draw:fill="none" draw:auto-grow-height="false" fo:padding-top="0cm" fo:padding-bottom="0cm" fo:padding-left="0cm" fo:padding-right="0cm" draw:textarea-vertical-align="top"'

# ---- photo page (drawing program): colour JPEG and greyscale PNG pictures with captions ----
styles = ''
auto = (gstyle('plain', 'draw:stroke="none" draw:fill="none"')
        + gstyle('cap', TXT, 'fo:text-align="start"', 'fo:font-family="\'Liberation Sans\'" fo:font-size="11pt" fo:color="#000000"')
        + gstyle('title', TXT, 'fo:text-align="center"', 'fo:font-family="\'Liberation Serif\'" fo:font-size="24pt" fo:font-weight="bold" fo:color="#000000"'))
shapes = frame('title', 2, 1.5, 17, 1.5, ['Pictures of the valley'])
shapes += image(2, 4, 8, 6, photo(320, 240, 1, False), 'image/jpeg')
shapes += image(11, 4, 8, 6, photo(320, 240, 2, True), 'image/png')
shapes += frame('cap', 2, 10.3, 8, 1, ['Colour, as taken'])
shapes += frame('cap', 11, 10.3, 8, 1, ['The same hour in grey'])
shapes += image(2, 12, 17, 11, photo(480, 310, 3, False), 'image/jpeg')
shapes += frame('cap', 2, 23.3, 17, 1, ['A wide view across the fields, late in the afternoon.'])
shapes += image(2, 24.5, 5, 3.5, photo(250, 175, 4, True), 'image/png')
shapes += image(8, 24.5, 5, 3.5, photo(250, 175, 5, True), 'image/png')
shapes += image(14, 24.5, 5, 3.5, photo(250, 175, 6, False), 'image/jpeg')
open('photo.fodg', 'w').write(drawing_doc('application/vnd.oasis.opendocument.graphics', 'drawing', False, styles, auto, shapes))

# ---- drawing: rotated text and hatches ----
styles = ('<draw:hatch draw:name="diag" draw:style="single" draw:color="#000080" draw:distance="0.25cm" draw:rotation="450"/>'
          '<draw:hatch draw:name="cross" draw:style="double" draw:color="#800000" draw:distance="0.3cm" draw:rotation="0"/>'
          '<draw:hatch draw:name="triple" draw:style="triple" draw:color="#006000" draw:distance="0.35cm" draw:rotation="300"/>')
auto = (gstyle('h1', 'draw:stroke="solid" svg:stroke-color="#000000" svg:stroke-width="0.05cm" draw:fill="hatch" draw:fill-hatch-name="diag" draw:fill-hatch-solid="false"')
        + gstyle('h2', 'draw:stroke="solid" svg:stroke-color="#000000" svg:stroke-width="0.03cm" draw:fill="hatch" draw:fill-hatch-name="cross" draw:fill-hatch-solid="false"')
        + gstyle('h3', 'draw:stroke="solid" svg:stroke-color="#204020" svg:stroke-width="0.08cm" draw:fill="hatch" draw:fill-hatch-name="triple" draw:fill-hatch-solid="true" draw:fill-color="#e8f0e0"')
        + gstyle('line', 'draw:stroke="solid" svg:stroke-color="#000000" svg:stroke-width="0.04cm" draw:fill="none"')
        + gstyle('rot', TXT, 'fo:text-align="start"', 'fo:font-family="\'Liberation Sans\'" fo:font-size="16pt" fo:color="#000000"')
        + gstyle('rotb', TXT, 'fo:text-align="start"', 'fo:font-family="\'Liberation Serif\'" fo:font-size="20pt" fo:font-weight="bold" fo:color="#a00000"')
        + gstyle('label', TXT, 'fo:text-align="center"', 'fo:font-family="\'DejaVu Sans Mono\'" fo:font-size="10pt" fo:color="#000000"'))
shapes = shape('rect', 'h1', 2, 2, 7, 5) + shape('ellipse', 'h2', 11, 2, 8, 5) + shape('rect', 'h3', 2, 9, 17, 4)
shapes += frame('label', 2, 7.3, 7, 0.6, ['single hatch, 45 degrees'])
shapes += frame('label', 11, 7.3, 8, 0.6, ['crossed hatch'])
shapes += frame('label', 2, 13.3, 17, 0.6, ['triple hatch over a light fill'])
for i, a in enumerate([15, 30, 45, 60, 90, 120]):
    r = math.radians(a)
    x, y = 4 + 2.5 * i, 25.5
    shapes += frame('rot' if i % 2 == 0 else 'rotb', 0, 0, 9, 1.2, [f'Turned {a} degrees'], f'rotate ({r:.6f}) translate ({x}cm {y}cm)')
shapes += '<draw:line draw:style-name="line" svg:x1="2cm" svg:y1="26cm" svg:x2="19cm" svg:y2="26cm"/>'
shapes += frame('rot', 2, 14.5, 17, 1, ['Level text for comparison: the quick brown fox jumps over the lazy dog.'])
open('drawing.fodg', 'w').write(drawing_doc('application/vnd.oasis.opendocument.graphics', 'drawing', False, styles, auto, shapes))

# ---- landscape page (drawing program): a floor plan with labels ----
auto = (gstyle('wall', 'draw:stroke="solid" svg:stroke-color="#000000" svg:stroke-width="0.12cm" draw:fill="solid" draw:fill-color="#f4f0e8"')
        + gstyle('room', 'draw:stroke="solid" svg:stroke-color="#404040" svg:stroke-width="0.04cm" draw:fill="solid" draw:fill-color="#dde8f4"')
        + gstyle('dash', 'draw:stroke="dash" draw:stroke-dash="d1" svg:stroke-color="#800000" svg:stroke-width="0.04cm" draw:fill="none"')
        + gstyle('lab', TXT, 'fo:text-align="center"', 'fo:font-family="\'Liberation Sans\'" fo:font-size="14pt" fo:color="#000000"')
        + gstyle('head', TXT, 'fo:text-align="start"', 'fo:font-family="\'Liberation Serif\'" fo:font-size="28pt" fo:font-style="italic" fo:color="#003366"'))
styles = '<draw:stroke-dash draw:name="d1" draw:style="rect" draw:dots1="1" draw:dots1-length="0.4cm" draw:distance="0.2cm"/>'
shapes = frame('head', 2, 1, 25, 1.6, ['Ground floor, east wing'])
shapes += shape('rect', 'wall', 2, 3.5, 25.7, 15.5)
rooms = [(2.5, 4, 8, 7, 'Kitchen'), (11, 4, 8, 7, 'Dining room'), (19.5, 4, 7.7, 7, 'Study'),
         (2.5, 11.5, 12, 7, 'Living room'), (15, 11.5, 5.5, 7, 'Hall'), (21, 11.5, 6.2, 7, 'Store')]
for x, y, w, h, name in rooms:
    shapes += shape('rect', 'room', x, y, w, h)
    shapes += frame('lab', x, y + h / 2 - 0.4, w, 0.9, [name])
shapes += shape('ellipse', 'dash', 5, 13, 6, 4)
open('landscape.fodg', 'w').write(drawing_doc('application/vnd.oasis.opendocument.graphics', 'drawing', True, styles, auto, shapes))

# ---- slide (presentation program) on A4 landscape: gradients and transparency ----
styles = ('<draw:gradient draw:name="sky" draw:style="linear" draw:start-color="#0a2a6a" draw:end-color="#9ec8ff" draw:start-intensity="100%" draw:end-intensity="100%" draw:angle="0" draw:border="0%"/>'
          '<draw:gradient draw:name="sun" draw:style="radial" draw:cx="50%" draw:cy="50%" draw:start-color="#ffb000" draw:end-color="#ffffa0" draw:start-intensity="100%" draw:end-intensity="100%" draw:border="0%"/>'
          '<draw:gradient draw:name="bar" draw:style="axial" draw:start-color="#006040" draw:end-color="#a0f0c0" draw:start-intensity="100%" draw:end-intensity="100%" draw:angle="900" draw:border="0%"/>')
auto = (gstyle('bg', 'draw:stroke="none" draw:fill="gradient" draw:fill-gradient-name="sky"')
        + gstyle('sun', 'draw:stroke="none" draw:fill="gradient" draw:fill-gradient-name="sun"')
        + gstyle('bar', 'draw:stroke="solid" svg:stroke-color="#003020" svg:stroke-width="0.03cm" draw:fill="gradient" draw:fill-gradient-name="bar"')
        + gstyle('glass', 'draw:stroke="none" draw:fill="solid" draw:fill-color="#ffffff" draw:opacity="55%"')
        + gstyle('red50', 'draw:stroke="none" draw:fill="solid" draw:fill-color="#e00000" draw:opacity="50%"')
        + gstyle('blue50', 'draw:stroke="none" draw:fill="solid" draw:fill-color="#0000e0" draw:opacity="50%"')
        + gstyle('st', TXT, 'fo:text-align="start"', 'fo:font-family="\'Liberation Sans\'" fo:font-size="36pt" fo:font-weight="bold" fo:color="#ffffff"')
        + gstyle('bt', TXT, 'fo:text-align="start"', 'fo:font-family="\'Liberation Sans\'" fo:font-size="18pt" fo:color="#102040"'))
shapes = shape('rect', 'bg', 0, 0, 29.7, 21) + shape('ellipse', 'sun', 21, 1.5, 6, 6)
shapes += frame('st', 1.5, 1.5, 19, 2, ['Results of the year'])
shapes += shape('rect', 'glass', 1.5, 5, 26.7, 14.5)
for i, v in enumerate([5, 8, 6.5, 10, 12]):
    shapes += shape('rect', 'bar', 3 + 3 * i, 18.5 - v, 2.2, v)
shapes += shape('ellipse', 'red50', 18.5, 8, 6, 6) + shape('ellipse', 'blue50', 21.5, 10, 6, 6)
shapes += frame('bt', 18.5, 16.8, 9, 2.5, ['Two circles at half strength', 'overlap in purple'])
open('slide.fodp', 'w').write(drawing_doc('application/vnd.oasis.opendocument.presentation', 'presentation', True, styles, auto, shapes))

# ---- letter (word processor): mixed faces ----
auto = (tstyle('B', 'fo:font-weight="bold"') + tstyle('I', 'fo:font-style="italic"') + tstyle('M', 'style:font-name="DejaVu Sans Mono" fo:font-size="10pt" fo:color="#c00000"')
        + tstyle('S', 'style:font-name="Liberation Sans" fo:font-size="9pt"') + tstyle('H', 'style:font-name="Liberation Sans" fo:font-size="18pt" fo:font-weight="bold" fo:color="#003366"')
        + pstyle('R', 'fo:text-align="end"') + pstyle('J', 'fo:text-align="justify" fo:margin-bottom="0.3cm"')
        + '<style:style style:name="cell" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000" fo:padding="0.1cm"/></style:style>'
        + '<style:style style:name="shade" style:family="table-cell"><style:table-cell-properties fo:background-color="#d8d8d8" fo:border="0.5pt solid #000000" fo:padding="0.1cm"/></style:style>'
        + '<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2.5cm" fo:margin-right="2.5cm"/></style:page-layout>')
wstyles = '<style:default-style style:family="paragraph"><style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt"/></style:default-style>'
master = '<style:master-page style:name="Standard" style:page-layout-name="pm1"/>'
lorem = ('We write to confirm the order placed on the fourth of the month. The goods will leave our store '
         'on Monday and should reach you within three working days. Please check each parcel against the list below '
         'and tell us at once of anything missing or damaged in transport.')
rows = [('Item', 'Quantity', 'Price'), ('Paper, A4, 80 g', '40 reams', '168.00'), ('Toner, black', '6', '354.00'),
        ('Staples, box of 5000', '12', '30.60'), ('Total', '', '552.60')]
def row(cells, shade):
    return '<table:table-row>' + ''.join(f'<table:table-cell table:style-name="{"shade" if shade else "cell"}" office:value-type="string"><text:p>{c}</text:p></table:table-cell>' for c in cells) + '</table:table-row>'
table = '<table:table table:name="t"><table:table-column table:number-columns-repeated="3"/>' + ''.join(row(r, i == 0 or i == 4) for i, r in enumerate(rows)) + '</table:table>'
text = (f'<text:p text:style-name="R"><text:span text:style-name="S">Northfield Supplies Ltd · 12 Mill Lane · Harbury</text:span></text:p>'
        f'<text:p/><text:p><text:span text:style-name="H">Order confirmation</text:span></text:p><text:p/>'
        f'<text:p>Dear <text:span text:style-name="B">Ms Halvorsen</text:span>,</text:p><text:p/>'
        f'<text:p text:style-name="J">{lorem}</text:p>'
        f'<text:p text:style-name="J">Our reference is <text:span text:style-name="M">ORD-2026-0417</text:span>; '
        f'quote it with any question. Prices are <text:span text:style-name="I">without</text:span> tax.</text:p>'
        + table +
        f'<text:p/><text:p text:style-name="J"><text:span text:style-name="S">Sans text in a smaller size, as a footnote would stand: delivery terms as agreed in the framework contract.</text:span></text:p>'
        f'<text:p/><text:p>Yours sincerely,</text:p><text:p/><text:p><text:span text:style-name="I">Tomas Ericsson</text:span></text:p>'
        f'<text:p><text:span text:style-name="B">Sales office</text:span></text:p>')
open('letter.fodt', 'w').write(doc('application/vnd.oasis.opendocument.text', wstyles, auto, master, f'<office:text>{text}</office:text>'))

# ---- spreadsheets: a dense table (portrait) and a wide one (landscape) ----
def sheet(name, landscape, ncols, nrows, seed):
    random.seed(seed)
    w, h = ('29.7cm', '21cm') if landscape else ('21cm', '29.7cm')
    auto = (f'<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="{w}" fo:page-height="{h}" style:print-orientation="{"landscape" if landscape else "portrait"}" fo:margin-top="1.5cm" fo:margin-bottom="1.5cm" fo:margin-left="1.5cm" fo:margin-right="1.5cm" style:scale-to-X="1" style:scale-to-Y="1"/></style:page-layout>'
            '<style:style style:name="co" style:family="table-column"><style:table-column-properties style:column-width="2.2cm"/></style:style>'
            '<style:style style:name="hd" style:family="table-cell"><style:table-cell-properties fo:background-color="#1f4e79" fo:border="0.5pt solid #000000"/><style:text-properties fo:color="#ffffff" fo:font-weight="bold" style:font-name="Liberation Sans" fo:font-size="9pt"/></style:style>'
            '<style:style style:name="c" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #808080"/><style:text-properties style:font-name="Liberation Sans" fo:font-size="9pt"/></style:style>'
            '<style:style style:name="z" style:family="table-cell"><style:table-cell-properties fo:background-color="#e8eef6" fo:border="0.5pt solid #808080"/><style:text-properties style:font-name="Liberation Sans" fo:font-size="9pt"/></style:style>'
            '<style:style style:name="ta" style:family="table"><style:table-properties table:display="true" style:writing-mode="lr-tb"/></style:style>')
    master = '<style:master-page style:name="Default" style:page-layout-name="pm1"><style:header style:display="false"/><style:footer style:display="false"/></style:master-page>'
    heads = ['Region', 'Month'] + [f'Line {i}' for i in range(1, ncols - 1)]
    rows = '<table:table-row>' + ''.join(f'<table:table-cell table:style-name="hd" office:value-type="string"><text:p>{x}</text:p></table:table-cell>' for x in heads) + '</table:table-row>'
    regions = ['North', 'South', 'East', 'West', 'Centre']
    months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec']
    for r in range(nrows):
        st = 'z' if r % 2 else 'c'
        cells = [f'<table:table-cell table:style-name="{st}" office:value-type="string"><text:p>{regions[r // 12 % 5]}</text:p></table:table-cell>',
                 f'<table:table-cell table:style-name="{st}" office:value-type="string"><text:p>{months[r % 12]}</text:p></table:table-cell>']
        for c in range(ncols - 2):
            v = round(random.uniform(100, 99999), 2)
            cells.append(f'<table:table-cell table:style-name="{st}" office:value-type="float" office:value="{v}"><text:p>{v:.2f}</text:p></table:table-cell>')
        rows += '<table:table-row>' + ''.join(cells) + '</table:table-row>'
    body = f'<office:spreadsheet><table:table table:name="Sales" table:style-name="ta"><table:table-column table:style-name="co" table:number-columns-repeated="{ncols}"/>{rows}</table:table></office:spreadsheet>'
    open(name, 'w').write(doc('application/vnd.oasis.opendocument.spreadsheet', '', auto, master, body))

sheet('sheet.fods', False, 8, 55, 7)
sheet('widesheet.fods', True, 12, 36, 8)

# ---- report (word processor): a picture beside text in two faces ----
auto = (tstyle('B', 'fo:font-weight="bold"') + tstyle('H', 'style:font-name="Liberation Sans" fo:font-size="20pt" fo:font-weight="bold"')
        + tstyle('S', 'style:font-name="Liberation Sans" fo:font-size="10pt"') + pstyle('J', 'fo:text-align="justify" fo:margin-bottom="0.3cm"')
        + '<style:style style:name="fr" style:family="graphic"><style:graphic-properties style:wrap="none" style:vertical-pos="top" style:horizontal-pos="center"/></style:style>'
        + '<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm"/></style:page-layout>')
para = ('The harvest came in two weeks early this year. Rain in the spring and a warm summer left the fields '
        'ready by the middle of August, and the crews worked through the long evenings to bring it in. ')
pic = photo(600, 400, 9, False)
grey = photo(600, 400, 10, True)
text = (f'<text:p><text:span text:style-name="H">Season report</text:span></text:p>'
        f'<text:p text:style-name="J">{para * 2}</text:p>'
        f'<text:p><draw:frame draw:style-name="fr" text:anchor-type="as-char" svg:width="12cm" svg:height="8cm"><draw:image loext:mime-type="image/jpeg"><office:binary-data>{pic}</office:binary-data></draw:image></draw:frame></text:p>'
        f'<text:p text:style-name="J"><text:span text:style-name="S">{para}</text:span></text:p>'
        f'<text:p><draw:frame draw:style-name="fr" text:anchor-type="as-char" svg:width="12cm" svg:height="8cm"><draw:image loext:mime-type="image/png"><office:binary-data>{grey}</office:binary-data></draw:image></draw:frame></text:p>'
        f'<text:p text:style-name="J"><text:span text:style-name="B">Next steps.</text:span> {para}</text:p>')
open('report.fodt', 'w').write(doc('application/vnd.oasis.opendocument.text', wstyles, auto, master, f'<office:text>{text}</office:text>'))
