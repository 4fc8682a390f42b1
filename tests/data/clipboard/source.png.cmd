convert -size 9x5 xc:black -channel R -fx 'i/8' -channel G -fx 'j/4' -channel B -fx '(i+j)/12' +channel PNG24:source.png
