convert bits8.bmp -alpha off -depth 8 rgb:bits8.bmp.rgb
